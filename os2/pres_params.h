#pragma once
// Presentation parameters on widgets: fonts given as "points.Face" and
// RGB colours.

#include <QColor>
#include <QFont>

#include <optional>
#include <string_view>

namespace os2::detail {

// "10.Helv" → a 10-point sans-serif font. The classic face names map to
// fitting installed families; other names are tried as they are.
std::optional<QFont> fontFromNameSize(std::string_view nameSize);

QColor colourFromRgb(unsigned long rgb);

}  // namespace os2::detail
