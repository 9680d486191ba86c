#include "options/program_answer.h"

#include <cstdio>
#include <string>

#include "kvtdemo/version.h"

namespace options {
namespace {

void writeError(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

int print(const Program& program, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (written && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  writeError(std::string(program.name) + ": Die Ausgabe ließ sich nicht schreiben.\n");
  return program.outputFailedExit;
}

}  // namespace

int usageError(std::string_view program, std::string_view message) {
  std::string text(program);
  text.append(": ").append(message).append("\nHilfe: ").append(program).append(" --help\n");
  writeError(text);
  return kUsageExit;
}

std::optional<int> answer(const Program& program, const Arguments& arguments) {
  switch (arguments.outcome) {
    case Arguments::Outcome::Run: return std::nullopt;
    case Arguments::Outcome::Help: return print(program, helpText(program));
    case Arguments::Outcome::Version: return print(program, kvtdemo::versionLine(program.name));
    case Arguments::Outcome::Usage: return usageError(program.name, arguments.error);
  }
  return std::nullopt;
}

}  // namespace options
