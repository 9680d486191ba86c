#pragma once
// An INI file kept line by line, so that rewriting one value leaves the
// user's comments, blank lines and order as they were.
//
// Lines: blank, comment (';' or '#' first), "[section]" or "key=value".
// Blanks around keys and values are not part of them. Bytes are taken as
// they are (code page 850 in our files); control bytes other than tab are
// refused, and so is a key given twice in one section.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

class IniDocument {
 public:
  struct Entry {
    std::string section;
    std::string key;
    std::string value;
    std::size_t lineNumber = 0;  // 1-based; 0 for an entry added since parsing
  };

  struct ParseError {
    std::size_t lineNumber = 0;
    std::string reason;  // German, CP850
  };

  static std::optional<IniDocument> parse(std::string_view text, ParseError& error);

  const std::string* find(std::string_view section, std::string_view key) const;
  // Replaces the value in place, or adds the key at the end of its section
  // (adding the section at the end of the file when it is new).
  void set(std::string_view section, std::string_view key, std::string_view value);
  // True when the key was there.
  bool erase(std::string_view section, std::string_view key);

  void addComment(std::string_view line);
  std::vector<Entry> entries() const;
  std::string serialize() const;

 private:
  struct Line {
    enum class Kind { Other, Section, Entry };
    Kind kind = Kind::Other;
    std::string text;     // Other: the raw line; Section: its name; Entry: the key
    std::string value;    // Entry only
    std::string section;  // Entry and Section: the section it belongs to
    std::size_t lineNumber = 0;
  };

  std::vector<Line>::const_iterator findLine(std::string_view section, std::string_view key) const;

  std::vector<Line> lines_;
};

}  // namespace settings
