#pragma once
// What a program's command line may hold, in GNU style: long options
// ("--entry=2", "--entry 2"), optional short letters, operands in any place,
// "--" ending the options. Every program also has -h/--help and -V/--version.

#include <string>
#include <string_view>
#include <vector>

namespace options {

struct Option {
  std::string_view name{};      // without "--"
  char letter = 0;              // short form; 0: none
  std::string_view value{};     // the value's name in the help ("N"); empty: takes none
  std::string_view help{};      // German; '\n' continues on the next help line
  bool valueOptional = false;   // the value only as "--name=VALUE"
};

// The text of a program's help, laid out as help2man reads it: the synopses
// after "Aufruf:" and "oder:", the description, "Optionen:", further parts.
struct Program {
  std::string_view name{};
  std::vector<std::string_view> synopses{};  // each without the program's name
  std::string_view description{};
  std::vector<Option> options{};             // without --help and --version
  std::string_view epilogue{};               // paragraphs after the options
  int outputFailedExit = 1;                // when stdout cannot take the help
};

// One option as given, in the order of the command line.
struct Given {
  std::string_view name;
  std::string value;
  bool hasValue = false;
};

struct Arguments {
  enum class Outcome { Run, Help, Version, Usage };
  Outcome outcome = Outcome::Run;
  std::vector<Given> options;
  std::vector<std::string> operands;
  std::string error;  // Usage: German, naming the argument
};

// The arguments after the program's name.
Arguments parse(const Program& program, const std::vector<std::string>& arguments);

std::string helpText(const Program& program);

}  // namespace options
