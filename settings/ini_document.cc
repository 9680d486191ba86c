#include "settings/ini_document.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "cp850/literal.h"
#include "settings/text_checks.h"

namespace settings {
namespace {

using namespace cp850::literals;

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}


}  // namespace

std::optional<IniDocument> IniDocument::parse(std::string_view text, ParseError& error) {
  IniDocument document;
  std::string section;
  bool inSection = false;
  std::size_t number = 0;
  // The names seen so far, so that a file as large as the store reads is
  // checked for doubles in one pass rather than entry against entry.
  std::set<std::pair<std::string, std::string>> seen;
  while (!text.empty()) {
    ++number;
    const auto end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    auto fail = [&](std::string reason) {
      error = {number, std::move(reason)};
      return std::nullopt;
    };
    if (containsControlByte(raw, /*allowTab=*/true)) return fail("Steuerzeichen in der Zeile"_cp850);

    const std::string_view line = trimmed(raw);
    Line parsed;
    parsed.lineNumber = number;
    if (line.empty() || line.front() == ';' || line.front() == '#') {
      parsed.text = std::string(raw);
    } else if (line.front() == '[') {
      if (line.back() != ']') return fail("Abschnittsname ohne schließende Klammer"_cp850);
      const std::string_view name = trimmed(line.substr(1, line.size() - 2));
      if (name.empty() || name.find_first_of("[]") != std::string_view::npos) {
        return fail("ungültiger Abschnittsname"_cp850);
      }
      parsed.kind = Line::Kind::Section;
      parsed.text = section = std::string(name);
      parsed.section = section;
      inSection = true;
    } else {
      const auto equals = line.find('=');
      if (equals == std::string_view::npos) return fail("weder Abschnitt noch NAME=WERT"_cp850);
      const std::string_view key = trimmed(line.substr(0, equals));
      if (key.empty()) return fail("Eintrag ohne Namen"_cp850);
      if (!inSection) return fail("Eintrag vor dem ersten Abschnitt"_cp850);
      if (!seen.emplace(section, std::string(key)).second) {
        return fail(fmt::format(fmt::runtime("\"{}\" steht doppelt im Abschnitt [{}]"_cp850), key, section));
      }
      parsed.kind = Line::Kind::Entry;
      parsed.text = std::string(key);
      parsed.value = std::string(trimmed(line.substr(equals + 1)));
      parsed.section = section;
    }
    document.lines_.push_back(std::move(parsed));
  }
  return document;
}

std::vector<IniDocument::Line>::const_iterator IniDocument::findLine(std::string_view section,
                                                                     std::string_view key) const {
  return std::find_if(lines_.begin(), lines_.end(), [&](const Line& line) {
    return line.kind == Line::Kind::Entry && line.section == section && line.text == key;
  });
}

const std::string* IniDocument::find(std::string_view section, std::string_view key) const {
  const auto line = findLine(section, key);
  return line == lines_.end() ? nullptr : &line->value;
}

void IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
  const auto found = findLine(section, key);
  if (found != lines_.end()) {
    lines_[static_cast<std::size_t>(found - lines_.begin())].value = std::string(value);
    return;
  }
  Line entry{Line::Kind::Entry, std::string(key), std::string(value), std::string(section), 0};
  // After the last line that belongs to the section (its header or an entry).
  const auto last = std::find_if(lines_.rbegin(), lines_.rend(), [&](const Line& line) {
    return line.kind != Line::Kind::Other && line.section == section;
  });
  if (last != lines_.rend()) {
    lines_.insert(last.base(), std::move(entry));
    return;
  }
  if (!lines_.empty() && !trimmed(lines_.back().text).empty()) lines_.push_back(Line{});
  lines_.push_back(Line{Line::Kind::Section, std::string(section), {}, std::string(section), 0});
  lines_.push_back(std::move(entry));
}

bool IniDocument::erase(std::string_view section, std::string_view key) {
  const auto found = findLine(section, key);
  if (found == lines_.end()) return false;
  lines_.erase(found);
  return true;
}

void IniDocument::addComment(std::string_view line) {
  Line comment;
  comment.text = std::string(line);
  lines_.push_back(std::move(comment));
}

std::vector<IniDocument::Entry> IniDocument::entries() const {
  std::vector<Entry> out;
  for (const Line& line : lines_) {
    if (line.kind == Line::Kind::Entry) out.push_back({line.section, line.text, line.value, line.lineNumber});
  }
  return out;
}

std::string IniDocument::serialize() const {
  std::string out;
  for (const Line& line : lines_) {
    switch (line.kind) {
      case Line::Kind::Other: out += line.text; break;
      case Line::Kind::Section: out += '[' + line.text + ']'; break;
      case Line::Kind::Entry: out += line.text + '=' + line.value; break;
    }
    out += '\n';
  }
  return out;
}

}  // namespace settings
