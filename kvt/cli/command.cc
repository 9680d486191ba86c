#include "kvt/cli/command.h"

#include <charconv>

#include "cp850/cp850.h"

namespace kvt::cli {
namespace {

bool parseNumber(const std::string& text, unsigned lowest, unsigned highest, unsigned short& out) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < lowest || value > highest) return false;
  out = static_cast<unsigned short>(value);
  return true;
}

}  // namespace

std::optional<std::vector<Step>> stepsOf(const std::string& sequence, std::string& error) {
  const bool literal = sequence.starts_with("=");
  const std::string body = literal ? sequence.substr(1) : sequence;
  const auto cp850 = cp850::fromUtf8(body);
  if (!cp850) {
    error = "Zeichen ohne Codepage-850-Form in \"" + sequence + "\"";
    return std::nullopt;
  }
  std::vector<Step> steps;
  for (const char c : *cp850) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (!literal && c == '#') {
      steps.push_back({Step::Kind::Send, 0});
    } else if (!literal && c == '*') {
      steps.push_back({Step::Kind::Start, 0});
    } else if (!literal && c == '^') {
      steps.push_back({Step::Kind::Wait, 0});
    } else {
      steps.push_back({Step::Kind::Character, byte});
    }
  }
  return steps;
}

std::optional<Command> parseCommand(const std::vector<std::string>& arguments, std::string& error) {
  Command command;
  bool playing = false;
  bool optionsEnded = false;
  bool entryGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    const bool option = !optionsEnded && arg.starts_with("--");
    if (!option) {
      if (!playing) {
        if (arg != "play") {
          error = "unbekannter Befehl \"" + arg + "\" (erwartet: play)";
          return std::nullopt;
        }
        playing = true;
        continue;
      }
      auto steps = stepsOf(arg, error);
      if (!steps) return std::nullopt;
      command.steps.insert(command.steps.end(), steps->begin(), steps->end());
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help") {
      command.help = true;
      return command;
    }
    if (arg == "--version") {
      command.version = true;
      return command;
    }
    if (arg == "--text" || arg == "--ansi" || arg == "--cp850") {
      (arg == "--ansi" ? command.ansi : command.text) = true;
      if (arg == "--cp850") command.cp850 = true;
      continue;
    }
    if (arg != "--entry" && arg != "--host" && arg != "--png" && arg != "--decoder" && arg != "--wait" &&
        arg != "--expect") {
      error = "unbekannte Option " + arg;
      return std::nullopt;
    }
    if (i + 1 >= arguments.size()) {
      error = arg + " braucht einen Wert";
      return std::nullopt;
    }
    const std::string& value = arguments[++i];
    if (arg == "--entry") {
      if (!parseNumber(value, 1, 65535, command.entry)) {
        error = "--entry braucht eine Nummer von 1 bis 65535, nicht \"" + value + "\"";
        return std::nullopt;
      }
      entryGiven = true;
    } else if (arg == "--host") {
      if (!value.starts_with("tcp:")) {
        error = "--host braucht die Form tcp:RECHNER:PORT, nicht \"" + value + "\"";
        return std::nullopt;
      }
      command.host = value;
    } else if (arg == "--png") {
      if (value.empty()) {
        error = "--png braucht einen Dateinamen";
        return std::nullopt;
      }
      command.picture = value;
    } else if (arg == "--expect") {
      auto text = cp850::fromUtf8(value);
      if (!text || text->empty() || text->find('\n') != std::string::npos) {
        error = "--expect braucht einen Text in einer Zeile mit Codepage-850-Zeichen, nicht \"" + value + "\"";
        return std::nullopt;
      }
      command.expected.push_back(std::move(*text));
    } else if (arg == "--decoder") {
      command.decoder = value;
    } else if (!parseNumber(value, 1, 3600, command.waitSeconds)) {  // --wait
      error = "--wait braucht Sekunden von 1 bis 3600, nicht \"" + value + "\"";
      return std::nullopt;
    }
  }
  if (entryGiven && !command.host.empty()) {
    error = "--entry und --host schließen sich aus";
    return std::nullopt;
  }
  if (!playing) {
    error = "kein Befehl angegeben (erwartet: play SEQUENZ…)";
    return std::nullopt;
  }
  if (!command.text && !command.ansi && command.picture.empty()) command.text = true;
  return command;
}

}  // namespace kvt::cli
