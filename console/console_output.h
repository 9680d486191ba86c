#pragma once
// Standard output of the console program. Its texts are code page 850, as
// the old system's console was; here the console's code set is the
// locale's: UTF-8 under a UTF-8 locale, on a terminal and a pipe alike, and
// code page 850 bytes otherwise (C, POSIX) or when KVT_CONSOLE_CP=850 asks.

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
