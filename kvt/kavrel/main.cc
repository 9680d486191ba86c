// kavrel: the decoder program. The decoder library starts it and talks to it
// over the control socket it passes; it holds the line to the service.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kvt/decoder_settings.h"
#include "kvt/install_dirs.h"
#include "kvt/kavrel/kavrel_program.h"
#include "kvt/kavrel/session_log.h"
#include "kvt/kavrel/window_loader.h"
#include "options/program_answer.h"
#include "render/picture_shape.h"
#include "settings/status.h"

namespace {

const options::Program kProgram{
    .name = "kavrel",
    .synopses = {"--control-fd=N [--log=DATEI] [--headless] [--raw-grid]", "[--log=DATEI] [--raw-grid]"},
    .description =
        "Das Decoder-Programm. Es wird von der Decoder-Bibliothek (libkvtapi.so)\n"
        "gestartet, hält die Leitung zum Dienst und zeigt dessen Seiten in einem\n"
        "Fenster, wenn eine Anzeige da ist und die Einstellung decoder.window nicht\n"
        "off ist (kvtsettings). Von Hand gestartet (ohne --control-fd) wählt man im\n"
        "Fenster selbst an und tippt in die Seiten.\n",
    .options =
        {
            {"control-fd", 0, "N", "Steuerverbindung zur Bibliothek auf Dateideskriptor N"},
            {"log", 0, "DATEI", "Sitzungsprotokoll (Tasten, Seiten; Ziffern verdeckt)"},
            {"headless", 0, "", "ohne Fenster (so auch ohne X- oder Wayland-Anzeige)"},
            {"raw-grid", 0, "", "Seitenbilder der Bibliothek als Raster der Seite\n(480 × 240) statt in der 4:3-Form des Bildschirms (480 × 360)"},
        },
    .epilogue = "Rückgabewerte: 0 beendet, 1 Fehler, 2 falscher Aufruf.\n",
};

}  // namespace

int main(int argc, char** argv) {
  const options::Arguments arguments = options::parse(kProgram, std::vector<std::string>(argv + 1, argv + argc));
  if (const auto exitCode = options::answer(kProgram, arguments)) return *exitCode;
  if (!arguments.operands.empty()) {
    return options::usageError(kProgram.name, "unerwartetes Argument \"" + arguments.operands.front() + "\"");
  }
  int controlFd = -1;
  bool headless = false;
  auto pictureShape = render::PictureShape::Screen;
  std::string logPath;
  for (const options::Given& option : arguments.options) {
    if (option.name == "headless") {
      headless = true;
    } else if (option.name == "raw-grid") {
      pictureShape = render::PictureShape::RawGrid;
    } else if (option.name == "log") {
      logPath = option.value;
    } else {  // --control-fd
      const std::string& value = option.value;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), controlFd);
      if (ec != std::errc{} || end != value.data() + value.size() || controlFd < 0) {
        return options::usageError(kProgram.name, "--control-fd braucht einen Dateideskriptor, nicht \"" + value + "\"");
      }
    }
  }
  if (controlFd < 0 && !kvt::windowWanted(headless)) {
    return options::usageError(kProgram.name,
                               "ohne Fenster wird kavrel von der Decoder-Bibliothek gestartet (--control-fd fehlt)");
  }

  ::signal(SIGPIPE, SIG_IGN);
  kvt::SessionLog log;
  if (!logPath.empty() && !log.open(logPath)) {
    std::fprintf(stderr, "kavrel: Protokolldatei %s: %s\n", logPath.c_str(), std::strerror(errno));
  }

  kvt::KavrelProgram::Options options;
  options.line.decoderDir = kvt::executableDir();
  // The settings store looks for its shipped defaults beside the programs;
  // the decoder program lives in a folder of its own.
  ::setenv("KVT_DEFAULTS", (kvt::sharedDataDir(options.line.decoderDir) / "defaults.ini").c_str(), 0);
  // The setting is for the decoder the library starts; by hand the window is
  // the only way in.
  if (controlFd >= 0 && !headless) {
    settings::Status error;
    headless = !kvt::decoderWindowWanted(&error);
    if (!error.ok()) std::fprintf(stderr, "kavrel: Einstellungen: %s\n", error.message().c_str());
  }
  const bool window = kvt::windowWanted(headless);
  options.picture = kvt::loadedPictureWriter(pictureShape);
  if (window) {
    log.note("Mit Fenster");
    const int result = kvt::runWithWindowLoaded(argc, argv, controlFd, options, log);
    if (result != kvt::kNoWindow) return result;
    if (controlFd < 0) return 1;  // by hand, the window was the whole point
  }
  log.note("Ohne Fenster");
  kvt::KavrelProgram program(controlFd, options, log);

  std::vector<pollfd> fds;
  while (!program.finished()) {
    fds.clear();
    for (const auto& watch : program.watches()) {
      pollfd p{};
      p.fd = watch.fd;
      p.events = static_cast<short>((watch.readable ? POLLIN : 0) | (watch.writable ? POLLOUT : 0));
      fds.push_back(p);
    }
    int timeout = -1;
    if (const auto wake = program.wakeAt()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - kvt::KavrelProgram::Clock::now());
      timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, 60000));
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) {
      std::fprintf(stderr, "kavrel: poll: %s\n", std::strerror(errno));
      return 1;
    }
    const auto now = kvt::KavrelProgram::Clock::now();
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      const bool error = (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
      program.onReady(p.fd, (p.revents & POLLIN) != 0 || error, (p.revents & POLLOUT) != 0 || error, now);
    }
    program.onTime(kvt::KavrelProgram::Clock::now());
  }
  return 0;
}
