#pragma once
// The built-in window classes: which widget stands for each and which
// window procedure runs it.

#include <QWidget>

#include <optional>
#include <string>

#include "os2/types.h"

namespace os2::detail {

struct ControlRequest {
  HWND handle;
  HWND owner;
  ULONG id;
  ULONG style;
};

struct Control {
  QWidget* widget;
  PFNWP proc;
};

// nullopt when className names no built-in class.
std::optional<Control> createBuiltInControl(const std::string& className, const ControlRequest& request,
                                            QWidget* parent);

// The text of a window as its widget shows it, and the way to change it.
void setWidgetText(QWidget& widget, const QString& text);
QString widgetText(const QWidget& widget);

}  // namespace os2::detail
