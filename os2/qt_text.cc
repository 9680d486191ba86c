#include "os2/qt_text.h"

#include "cp850/cp850.h"

namespace os2::detail {

QString fromCp850(std::string_view cp850) {
  QString text(static_cast<qsizetype>(cp850.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char c : cp850) *out++ = QChar(cp850::kToUnicode[static_cast<unsigned char>(c)]);
  return text;
}

std::optional<std::string> toCp850(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) {
    // Every CP850 character lies in the basic plane, so a surrogate half
    // never has a byte.
    const auto byte = c.isSurrogate() ? std::nullopt : cp850::fromUnicode(c.unicode());
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

bool representableInCp850(const QString& text) {
  for (const QChar c : text) {
    if (c.isSurrogate() || !cp850::fromUnicode(c.unicode())) return false;
  }
  return true;
}

QString mnemonicText(std::string_view cp850) { return tildeToAmpersand(fromCp850(cp850)); }

QString tildeToAmpersand(const QString& text) {
  QString out;
  for (const QChar c : text) {
    if (c == u'&') {
      out += QStringLiteral("&&");
    } else if (c == u'~') {
      out += u'&';
    } else {
      out += c;
    }
  }
  return out;
}

QString ampersandToTilde(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == u'&') {
      out += u'&';
      ++i;
    } else {
      out += u'~';
    }
  }
  return out;
}

}  // namespace os2::detail
