#include "kvt/command_line.h"

namespace kvt {

std::optional<std::vector<std::string>> splitCommandLine(std::string_view command, std::string* reason) {
  std::vector<std::string> words;
  std::string current;
  bool quoted = false, inWord = false;
  for (const char c : command) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(std::move(current));
      current.clear();
      inWord = false;
    } else {
      current.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(current));
  const char* problem = quoted ? "Anführungszeichen nicht geschlossen" : words.empty() ? "kein Programm angegeben" : nullptr;
  if (problem) {
    if (reason) *reason = problem;
    return std::nullopt;
  }
  return words;
}

}  // namespace kvt
