#pragma once
// Window positions: the platform counts from the lower left of the parent,
// Qt from the upper left.

#include <QRect>
#include <QWidget>

#include "os2/types.h"

namespace os2::detail {

// Height of the area the widget's position is measured in: its parent, or
// the screen for a top-level widget.
int referenceHeight(const QWidget& widget);

QRect toQtRect(int referenceHeight, LONG x, LONG y, LONG cx, LONG cy);
// x, y (lower left), cx, cy of a Qt rectangle.
SWP toPlatformPosition(int referenceHeight, const QRect& rect);

}  // namespace os2::detail
