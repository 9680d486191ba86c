#pragma once
// Standard output of the console program. Its texts are code page 850; they
// go out as those bytes when standard output is a file or pipe (or with
// KVT_CONSOLE_CP=850) and as UTF-8 on a UTF-8 terminal.

#include <string_view>

namespace console {

class ConsoleOutput {
 public:
  ConsoleOutput();
  void write(std::string_view cp850);
  void flush();

 private:
  bool utf8_ = false;
};

}  // namespace console
