#include "settings/dial_entry.h"

#include <algorithm>
#include <charconv>

#include "cp850/cp850.h"
#include "cp850/literal.h"
#include "settings/text_checks.h"

namespace settings {
namespace {

using namespace cp850::literals;

bool isHostNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool isIpv6Char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}


bool parseTcp(std::string_view target, DialEntry& entry, std::string& reason) {
  const auto colon = target.rfind(':');
  if (colon == std::string_view::npos) {
    reason = "tcp: braucht RECHNER:PORT"_cp850;
    return false;
  }
  std::string_view host = target.substr(0, colon);
  const std::string_view port = target.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    if (host.empty() || !std::all_of(host.begin(), host.end(), isIpv6Char)) {
      reason = "ungültige IPv6-Adresse"_cp850;
      return false;
    }
  } else if (host.empty() || host.size() > 253 || host.front() == '-' ||
             !std::all_of(host.begin(), host.end(), isHostNameChar)) {
    reason = "ungültiger Rechnername (erlaubt: Buchstaben, Ziffern, '.', '-', oder [IPv6])"_cp850;
    return false;
  }
  unsigned value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || error != std::errc{} || end != port.data() + port.size() || value < 1 || value > 65535) {
    reason = "der Port muss eine Zahl von 1 bis 65535 sein"_cp850;
    return false;
  }
  entry.kind = DialEntry::Kind::Tcp;
  entry.host = std::string(host);
  entry.port = static_cast<std::uint16_t>(value);
  entry.sync = DialEntry::Sync::Page;
  return true;
}

}  // namespace

std::optional<DialEntry> parseDialEntry(std::string_view text, std::string& reason) {
  if (containsControlByte(text)) {
    reason = "Steuerzeichen im Wahleintrag"_cp850;
    return std::nullopt;
  }
  std::optional<DialEntry::Sync> sync;
  // Only a trailing option counts, so that a command may hold ';' itself.
  if (text.ends_with(";sync=dct")) {
    sync = DialEntry::Sync::Dct;
    text.remove_suffix(9);
  } else if (text.ends_with(";sync=page")) {
    sync = DialEntry::Sync::Page;
    text.remove_suffix(10);
  }

  DialEntry entry;
  if (text == "builtin") {
    entry.kind = DialEntry::Kind::Builtin;
    entry.sync = DialEntry::Sync::Dct;
  } else if (text.starts_with("tcp:")) {
    if (!parseTcp(text.substr(4), entry, reason)) return std::nullopt;
  } else if (text.starts_with("exec:")) {
    const std::string_view command = text.substr(5);
    if (command.find_first_not_of(' ') == std::string_view::npos) {
      reason = "exec: braucht einen Befehl"_cp850;
      return std::nullopt;
    }
    entry.kind = DialEntry::Kind::Exec;
    entry.command = cp850::toUtf8(command);
    entry.sync = DialEntry::Sync::Page;
  } else {
    reason = "erlaubt sind builtin, tcp:RECHNER:PORT oder exec:BEFEHL, wahlweise mit ;sync=page oder ;sync=dct"_cp850;
    return std::nullopt;
  }
  if (sync) entry.sync = *sync;
  return entry;
}

}  // namespace settings
