#pragma once
// The kvt command's arguments: which line to dial, the key sequences to
// play, and what to do with the final page.
//
//   kvt [OPTION]... play [SEQUENCE]...
//
// A sequence is in the key notation ('#' send key, '*' start key, '^' wait
// for the page); a sequence written "=TEXT" types TEXT as it stands, so that
// names and purposes may hold '#', '*' and '^'. Each --expect TEXT must stand
// on the final page, so that a script can check the host's answer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "options/option_table.h"

namespace kvt::cli {

struct Step {
  enum class Kind : std::uint8_t { Start, Send, Wait, Character };
  Kind kind = Kind::Character;
  std::uint8_t character = 0;  // CP850 (Character)
  friend bool operator==(const Step&, const Step&) = default;
};

struct Command {
  bool help = false;
  bool version = false;
  unsigned short entry = 1;
  std::string host;                // "tcp:HOST:PORT"; empty: the dial entry
  std::string decoder = "KAVREL.EXE";
  unsigned short waitSeconds = 15;  // per '^'
  std::vector<Step> steps;
  bool text = false;
  bool cp850 = false;  // the text as code page 850 bytes, not UTF-8
  bool ansi = false;
  std::string picture;  // PNG file; empty: none
  bool rawGrid = false;
  bool headless = false;  // the decoder program without its window  // the picture as the page's grid, not the screen's 4:3
  std::vector<std::string> expected;  // texts the final page must show (CP850)
};

// The command line's options and help text.
const options::Program& program();

// The arguments after the program name (UTF-8). On failure returns nullopt
// and a German message naming the argument.
std::optional<Command> parseCommand(const std::vector<std::string>& arguments, std::string& error);

// The steps of one sequence (UTF-8, converted to code page 850).
std::optional<std::vector<Step>> stepsOf(const std::string& sequence, std::string& error);

}  // namespace kvt::cli
