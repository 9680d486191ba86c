// ceptview: shows captured CEPT pages on a terminal.
//
//   ceptview [--cp850 | --ansi[=256]] FILE…
//
// Decodes each file as one stream and prints the 24 rows of the resulting
// screen: UTF-8 text (default), the code page 850 text export (--cp850), or
// UTF-8 with the page's colours as 24-bit (--ansi) or 256-colour
// (--ansi=256) terminal escapes. "-" reads standard input.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cept/ansi_export.h"
#include "cept/decoder.h"
#include "cept/text_export.h"

namespace {

enum ExitCode : int { kOk = 0, kUnreadable = 1, kUsage = 2, kOutputFailed = 3 };

enum class Output { Utf8, Cp850, AnsiTrueColour, Ansi256 };

constexpr std::string_view kUsageText =
    "Aufruf / usage: ceptview [--cp850 | --ansi[=256]] DATEI…\n"
    "\n"
    "Zeigt aufgezeichnete CEPT-Seiten (Bildschirmtext) als Text an.\n"
    "Shows captured CEPT (videotex) pages as text.\n"
    "\n"
    "  --cp850      Text in Codepage 850 statt UTF-8 / code page 850 instead of UTF-8\n"
    "  --ansi       mit Farben (24 Bit) / with colours (24-bit escapes)\n"
    "  --ansi=256   mit Farben (256 Farben) / with colours (256-colour escapes)\n"
    "  --help       diese Hilfe / this help\n"
    "\n"
    "DATEI \"-\" liest die Standardeingabe / FILE \"-\" reads standard input.\n"
    "Exit: 0 ok, 1 Datei nicht lesbar / file unreadable, 2 falscher Aufruf / usage error,\n"
    "      3 Ausgabe fehlgeschlagen / output failed.\n";

void complain(const std::string& message) { std::fprintf(stderr, "ceptview: %s\n", message.c_str()); }

// Decodes a whole file; false with errno's text in `reason` when it cannot be read.
bool decodeFile(const std::string& path, cept::Decoder& decoder, std::string& reason) {
  std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  std::vector<char> buffer(64 * 1024);
  bool ok = true;
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
    decoder.feed(std::string_view(buffer.data(), n));
    if (n < buffer.size()) {
      if (std::ferror(file)) {
        reason = std::strerror(errno);
        ok = false;
      }
      break;
    }
  }
  if (file != stdin) std::fclose(file);
  return ok;
}

std::string render(const cept::Screen& screen, Output output) {
  switch (output) {
    case Output::Cp850: return cept::toText(screen, 0, 0, cept::kRows - 1, cept::kColumns - 1);
    case Output::AnsiTrueColour: return cept::toAnsiText(screen, cept::AnsiColours::TrueColour);
    case Output::Ansi256: return cept::toAnsiText(screen, cept::AnsiColours::Palette256);
    case Output::Utf8: break;
  }
  return cept::toUtf8Text(screen);
}

}  // namespace

int main(int argc, char** argv) {
  Output output = Output::Utf8;
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      files.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsageText.data(), stdout);
      return std::fflush(stdout) == 0 ? kOk : kOutputFailed;
    } else if (arg == "--cp850") {
      output = Output::Cp850;
    } else if (arg == "--ansi" || arg == "--ansi=24bit") {
      output = Output::AnsiTrueColour;
    } else if (arg == "--ansi=256") {
      output = Output::Ansi256;
    } else {
      complain("unbekannte Option / unknown option: " + std::string(arg));
      std::fputs(kUsageText.data(), stderr);
      return kUsage;
    }
  }
  if (files.empty()) {
    complain("keine Datei angegeben / no file given");
    std::fputs(kUsageText.data(), stderr);
    return kUsage;
  }

  int exitCode = kOk;
  bool first = true;
  for (const std::string& path : files) {
    cept::Decoder decoder;
    std::string reason;
    if (!decodeFile(path, decoder, reason)) {
      complain("Datei nicht lesbar / cannot read file: " + path + " (" + reason + ")");
      exitCode = kUnreadable;
      continue;
    }
    std::string page;
    if (!first) page += '\n';
    if (files.size() > 1) page += "==> " + path + " <==\n";
    page += render(decoder.screen(), output);
    page += '\n';
    first = false;
    if (std::fwrite(page.data(), 1, page.size(), stdout) != page.size()) break;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    complain(std::string("Ausgabe fehlgeschlagen / output failed (") + std::strerror(errno) + ")");
    return kOutputFailed;
  }
  return exitCode;
}
