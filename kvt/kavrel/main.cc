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
#include <string_view>
#include <vector>

#include "kvt/install_dirs.h"
#include "kvt/kavrel/kavrel_program.h"
#include "kvt/kavrel/session_log.h"
#include "kvt/kavrel/window_loader.h"
#include "kvtdemo/version.h"

namespace {

constexpr const char* kHelp =
    "Aufruf: kavrel --control-fd N [--log DATEI] [--headless]\n"
    "\n"
    "Das Decoder-Programm. Es wird von der Decoder-Bibliothek (libkvtapi.so)\n"
    "gestartet, hält die Leitung zum Dienst und zeigt dessen Seiten in einem\n"
    "Fenster, wenn eine Anzeige da ist. Von Hand gestartet (ohne --control-fd)\n"
    "wählt man im Fenster selbst an und tippt in die Seiten.\n"
    "\n"
    "  --control-fd N  Steuerverbindung zur Bibliothek auf Dateideskriptor N\n"
    "  --log DATEI     Sitzungsprotokoll (Tasten, Seiten; Ziffern verdeckt)\n"
    "  --headless      ohne Fenster (so auch ohne X- oder Wayland-Anzeige)\n"
    "  --help          diese Hilfe\n"
    "  --version       Versionsangabe\n"
    "\n"
    "Exit-Codes: 0 beendet, 1 Fehler, 2 falscher Aufruf.\n";

int usage(const char* message) {
  std::fprintf(stderr, "kavrel: %s\n(kavrel --help zeigt die Aufrufform)\n", message);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int controlFd = -1;
  bool headless = false;
  std::string logPath;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::fputs(kvtdemo::versionLine("kavrel").c_str(), stdout);
      return 0;
    }
    if (arg == "--headless") {
      headless = true;
      continue;
    }
    if ((arg == "--control-fd" || arg == "--log") && i + 1 < argc) {
      const std::string_view value = argv[++i];
      if (arg == "--log") {
        logPath = value;
        continue;
      }
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), controlFd);
      if (ec != std::errc{} || end != value.data() + value.size() || controlFd < 0) return usage("ungültiger Deskriptor");
      continue;
    }
    return usage(("unbekannte Option " + std::string(arg)).c_str());
  }
  const bool window = kvt::windowWanted(headless);
  if (controlFd < 0 && !window) {
    return usage("ohne Fenster wird kavrel von der Decoder-Bibliothek gestartet (--control-fd fehlt)");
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
  if (window) {
    const int result = kvt::runWithWindowLoaded(argc, argv, controlFd, options, log);
    if (result != kvt::kNoWindow) return result;
    if (controlFd < 0) return 1;  // by hand, the window was the whole point
  }
  options.picture = kvt::loadedPictureWriter();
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
