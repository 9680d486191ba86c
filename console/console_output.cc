#include "console/console_output.h"

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cp850/cp850.h"

namespace console {

ConsoleOutput::ConsoleOutput() {
  const char* page = std::getenv("KVT_CONSOLE_CP");
  const bool forced850 = page != nullptr && std::strcmp(page, "850") == 0;
  if (!forced850) {
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  }
}

void ConsoleOutput::write(std::string_view cp850) {
  if (utf8_) {
    const std::string text = cp850::toUtf8(cp850);
    std::fwrite(text.data(), 1, text.size(), stdout);
  } else {
    std::fwrite(cp850.data(), 1, cp850.size(), stdout);
  }
}

void ConsoleOutput::flush() { std::fflush(stdout); }

}  // namespace console
