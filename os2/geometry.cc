#include "os2/geometry.h"

#include <QGuiApplication>
#include <QScreen>

namespace os2::detail {

int referenceHeight(const QWidget& widget) {
  if (const QWidget* parent = widget.parentWidget(); parent && !widget.isWindow()) return parent->height();
  const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

QRect toQtRect(int height, LONG x, LONG y, LONG cx, LONG cy) {
  return QRect(x, height - y - cy, cx, cy);
}

SWP toPlatformPosition(int height, const QRect& rect) {
  SWP position{};
  position.x = rect.x();
  position.y = height - rect.y() - rect.height();
  position.cx = rect.width();
  position.cy = rect.height();
  return position;
}

}  // namespace os2::detail
