// ceptview: shows captured CEPT pages on a terminal.
//
//   ceptview [--cp850 | --ansi[=256]] FILE…
//   ceptview --png OUT.png [--scale N] FILE
//
// Decodes each file as one stream and prints the 24 rows of the resulting
// screen: UTF-8 text (default), the code page 850 text export (--cp850), or
// UTF-8 with the page's colours as 24-bit (--ansi) or 256-colour
// (--ansi=256) terminal escapes. "-" reads standard input. --png draws the
// page as a picture instead (offscreen, no display needed).

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cept/ansi_export.h"
#include "cept/receiver.h"
#include "cept/text_export.h"
#include "kvtdemo/version.h"
#include "render/gui_application.h"
#include "render/page_pictures.h"

namespace {

enum ExitCode : int { kOk = 0, kUnreadable = 1, kUsage = 2, kOutputFailed = 3 };

enum class Output { Utf8, Cp850, AnsiTrueColour, Ansi256 };

constexpr std::string_view kUsageText =
    "Aufruf / usage: ceptview [--cp850 | --ansi[=256]] DATEI…\n"
    "                ceptview --png BILD.png [--scale N] DATEI\n"
    "\n"
    "Zeigt aufgezeichnete CEPT-Seiten (Bildschirmtext) als Text an.\n"
    "Shows captured CEPT (videotex) pages as text.\n"
    "\n"
    "  --cp850      Text in Codepage 850 statt UTF-8 / code page 850 instead of UTF-8\n"
    "  --ansi       mit Farben (24 Bit) / with colours (24-bit escapes)\n"
    "  --ansi=256   mit Farben (256 Farben) / with colours (256-colour escapes)\n"
    "  --png BILD   Seite als PNG-Bild speichern (480 × 240 Bildpunkte je Faktor)\n"
    "               / save the page as a PNG picture (480 × 240 pixels per scale)\n"
    "  --scale N    Vergrößerung 1–8 für --png (Vorgabe 1) / scale 1–8 for --png (default 1)\n"
    "  --help       diese Hilfe / this help\n"
    "  --version    Versionsangabe / version\n"
    "\n"
    "DATEI \"-\" liest die Standardeingabe / FILE \"-\" reads standard input.\n"
    "Exit: 0 ok, 1 Datei nicht lesbar / file unreadable, 2 falscher Aufruf / usage error,\n"
    "      3 Ausgabe oder Bild fehlgeschlagen / output or picture failed.\n";

void complain(const std::string& message) { std::fprintf(stderr, "ceptview: %s\n", message.c_str()); }

// Decodes a whole file; false with errno's text in `reason` when it cannot be read.
bool decodeFile(const std::string& path, cept::Receiver& receiver, std::string& reason) {
  std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  std::vector<char> buffer(64 * 1024);
  bool ok = true;
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
    receiver.feed(std::string_view(buffer.data(), n));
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

std::string pageText(const cept::Screen& screen, Output output) {
  switch (output) {
    case Output::Cp850: return cept::toText(screen, 0, 0, cept::kRows - 1, cept::kColumns - 1);
    case Output::AnsiTrueColour: return cept::toAnsiText(screen, cept::AnsiColours::TrueColour);
    case Output::Ansi256: return cept::toAnsiText(screen, cept::AnsiColours::Palette256);
    case Output::Utf8: break;
  }
  return cept::toUtf8Text(screen);
}

// Writes the page as a PNG file; letters need the DejaVu fonts, without them
// they are drawn as boxes and a warning says so.
int savePicture(const cept::Screen& screen, const std::string& path, int scale) {
  const render::OffscreenGui gui;
  render::PagePictures pictures;
  if (!pictures.fontProblem().empty()) complain("Warnung / warning: " + pictures.fontProblem());
  render::RenderOptions options;
  options.scaleX = options.scaleY = scale;
  const render::Status status = pictures.save(screen, path, options);
  if (!status.ok()) {
    complain("Bild nicht gespeichert / picture not saved: " + status.message());
    return kOutputFailed;
  }
  return kOk;
}

bool parseScale(std::string_view text, int& scale) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '0' + render::kMaxScale) return false;
  scale = text[0] - '0';
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Output output = Output::Utf8;
  std::string picture;
  int scale = 1;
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
    } else if (arg == "--version") {
      std::fputs(kvtdemo::versionLine("ceptview").c_str(), stdout);
      return std::fflush(stdout) == 0 ? kOk : kOutputFailed;
    } else if (arg == "--cp850") {
      output = Output::Cp850;
    } else if (arg == "--ansi" || arg == "--ansi=24bit") {
      output = Output::AnsiTrueColour;
    } else if (arg == "--ansi=256") {
      output = Output::Ansi256;
    } else if (arg == "--png" || arg == "--scale") {
      const bool valid = i + 1 < argc && (arg == "--png" ? argv[i + 1][0] != '\0' : parseScale(argv[i + 1], scale));
      if (!valid) {
        complain(arg == "--png" ? "--png braucht einen Dateinamen / --png needs a file name"
                                : "--scale braucht eine Zahl von 1 bis 8 / --scale needs a number from 1 to 8");
        return kUsage;
      }
      if (arg == "--png") picture = argv[i + 1];
      ++i;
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

  if (!picture.empty()) {
    if (files.size() != 1) {
      complain("--png braucht genau eine Datei / --png takes exactly one file");
      return kUsage;
    }
    cept::Receiver receiver;
    std::string reason;
    if (!decodeFile(files.front(), receiver, reason)) {
      complain("Datei nicht lesbar / cannot read file: " + files.front() + " (" + reason + ")");
      return kUnreadable;
    }
    return savePicture(receiver.screen(), picture, scale);
  }

  int exitCode = kOk;
  bool first = true;
  for (const std::string& path : files) {
    cept::Receiver receiver;
    std::string reason;
    if (!decodeFile(path, receiver, reason)) {
      complain("Datei nicht lesbar / cannot read file: " + path + " (" + reason + ")");
      exitCode = kUnreadable;
      continue;
    }
    std::string page;
    if (!first) page += '\n';
    if (files.size() > 1) page += "==> " + path + " <==\n";
    page += pageText(receiver.screen(), output);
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
