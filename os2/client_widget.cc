#include "os2/client_widget.h"

#include <QResizeEvent>

#include <algorithm>

#include "os2/messages.h"
#include "os2/window_registry.h"

namespace os2::detail {

namespace {
USHORT clampToShort(int value) { return static_cast<USHORT>(std::clamp(value, 0, 0x7FFF)); }
}  // namespace

ClientWidget::ClientWidget(HWND handle, QWidget* parent) : QWidget(parent), handle_(handle) {
  setAutoFillBackground(true);
}

void ClientWidget::resizeEvent(QResizeEvent* event) {
  const QSize old = event->oldSize();
  const QSize now = event->size();
  callWindowProc(handle_, WM_SIZE, MPFROM2SHORT(clampToShort(old.width()), clampToShort(old.height())),
                 MPFROM2SHORT(clampToShort(now.width()), clampToShort(now.height())));
}

}  // namespace os2::detail
