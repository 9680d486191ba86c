#include "kvt/kavrel/window_main.h"

#include <QApplication>

#include <cstdlib>
#include <vector>

#include "kvt/kavrel/decoder_window.h"
#include "kvt/kavrel/event_pump.h"
#include "kvt/kavrel/picture_writer.h"
#include "render/gui_application.h"

namespace kvt {
namespace {

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool windowWanted(bool headlessAsked) {
  if (headlessAsked) return false;
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

int runWithWindow(int argc, char** argv, int controlFd, DecoderProgram::Options options, SessionLog& log) {
  render::quietPlatformNotes();
  // A display that cannot be reached must not end the decoder: Qt then
  // falls back to drawing offscreen, and the library is served as before.
  std::vector<char*> arguments(argv, argv + argc);
  static char platformOption[] = "-platform";
  static char waylandFirst[] = "wayland;xcb;offscreen";
  static char xcbFirst[] = "xcb;offscreen";
  if (!set("QT_QPA_PLATFORM")) {
    arguments.push_back(platformOption);
    arguments.push_back(set("WAYLAND_DISPLAY") ? waylandFirst : xcbFirst);
  }
  arguments.push_back(nullptr);
  int count = static_cast<int>(arguments.size()) - 1;
  QApplication application(count, arguments.data());
  application.setQuitOnLastWindowClosed(false);
  if (!options.picture) options.picture = pictureWriter();
  DecoderProgram program(controlFd, std::move(options), log);
  DecoderWindow window(program);
  EventPump pump(program, [&application] { application.quit(); });
  window.afterAction = [&pump] { pump.sync(); };
  window.show();
  pump.sync();
  return application.exec();
}

}  // namespace kvt
