#pragma once
// The widget behind a window of a class that the program registered: the
// program's window procedure draws nothing here, it only lays out children
// and hears its size.

#include <QWidget>

#include "os2/types.h"

namespace os2::detail {

class ClientWidget : public QWidget {
 public:
  ClientWidget(HWND handle, QWidget* parent);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  HWND handle_;
};

}  // namespace os2::detail
