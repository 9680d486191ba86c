#pragma once
// The handle table: every window and its class, owner thread's queue and
// widget. Lookups are safe from any thread; the widget and the child list
// are touched only on the window's own thread.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "os2/types.h"

namespace os2::detail {

class MessageQueue;

struct Window {
  HWND handle = 0;
  HWND parent = 0;
  HWND owner = 0;
  ULONG id = 0;
  ULONG style = 0;
  PFNWP proc = nullptr;
  std::shared_ptr<MessageQueue> queue;
  // Owner thread only:
  QPointer<QWidget> widget;
  std::vector<HWND> children;  // creation order
  bool destroying = false;
};

struct WindowClass {
  PFNWP proc = nullptr;
  ULONG style = 0;
};

class WindowRegistry {
 public:
  static WindowRegistry& instance();

  HWND add(std::shared_ptr<Window> window);
  std::shared_ptr<Window> find(HWND handle) const;
  void remove(HWND handle);

  void registerClass(const std::string& name, WindowClass windowClass);
  std::optional<WindowClass> findClass(const std::string& name) const;

 private:
  mutable std::mutex mutex_;
  // Handles are never reused, so a stale handle finds nothing.
  HWND nextHandle_ = 0x10000;
  std::unordered_map<HWND, std::shared_ptr<Window>> windows_;
  std::unordered_map<std::string, WindowClass> classes_;
};

// The widget of a window, or nullptr.
QWidget* widgetOf(HWND handle);

// Calls the window procedure on the current thread (which must own the
// window); 0 for an unknown window.
MRESULT callWindowProc(HWND handle, ULONG message, MPARAM mp1, MPARAM mp2);

// Marks the widget as the face of a window.
void tagWidget(QWidget* widget, HWND handle);
// The window whose widget is this one or its nearest ancestor.
HWND windowOfWidget(const QWidget* widget);

}  // namespace os2::detail
