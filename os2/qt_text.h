#pragma once
// Code page 850 ↔ Qt strings, at the boundary between the programs and the
// widgets.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace os2::detail {

QString fromCp850(std::string_view cp850);
// nullopt when a character has no CP850 byte: nothing is replaced silently.
std::optional<std::string> toCp850(const QString& text);
bool representableInCp850(const QString& text);
// A menu or button text: the tilde mnemonic becomes Qt's ampersand, and
// back.
QString mnemonicText(std::string_view cp850);
QString tildeToAmpersand(const QString& text);
QString ampersandToTilde(const QString& text);

}  // namespace os2::detail
