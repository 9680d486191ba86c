#include "os2/pres_params.h"

#include <QStringList>

#include <charconv>

#include "os2/qt_text.h"

namespace os2::detail {

std::optional<QFont> fontFromNameSize(std::string_view nameSize) {
  const auto dot = nameSize.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= nameSize.size()) return std::nullopt;
  int points = 0;
  const auto [end, error] = std::from_chars(nameSize.data(), nameSize.data() + dot, points);
  if (error != std::errc() || end != nameSize.data() + dot || points <= 0 || points > 200) return std::nullopt;
  const QString face = fromCp850(nameSize.substr(dot + 1));

  QFont font;
  if (face == u"Helv" || face == u"Helvetica" || face.startsWith(u"System Proportional")) {
    font.setFamilies({QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
  } else if (face == u"Tms Rmn" || face == u"Times New Roman") {
    font.setFamilies({QStringLiteral("Times"), QStringLiteral("DejaVu Serif")});
    font.setStyleHint(QFont::Serif);
  } else if (face == u"Courier" || face.startsWith(u"System Monospaced")) {
    font.setFamilies({QStringLiteral("Courier"), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::Monospace);
  } else {
    font.setFamilies({face});
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPointSize(points);
  return font;
}

QColor colourFromRgb(unsigned long rgb) {
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>(rgb & 0xFF));
}

}  // namespace os2::detail
