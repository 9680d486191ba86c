#pragma once
// Creating windows inside the layer: the common path of WinCreateWindow,
// the standard window's client and the dialog controls.

#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "os2/types.h"

namespace os2::detail {

struct WindowRequest {
  HWND parent = 0;
  HWND owner = 0;
  PCSZ className = nullptr;
  PCSZ text = nullptr;
  ULONG style = 0;
  LONG x = 0, y = 0, cx = 0, cy = 0;  // platform coordinates
  ULONG id = 0;
  PVOID controlData = nullptr;
  QWidget* parentWidget = nullptr;  // instead of the parent's own widget
  std::optional<QFont> font;
  // Runs before WM_CREATE, e.g. to place the widget in its frame.
  std::function<void(HWND, QWidget&)> beforeCreate;
};

// 0 when the parent is not a window of this thread, the class is unknown or
// WM_CREATE refused.
HWND createWindow(const WindowRequest& request);

std::vector<HWND> childrenOf(HWND window);

}  // namespace os2::detail
