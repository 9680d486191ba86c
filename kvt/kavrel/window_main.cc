#include "kvt/kavrel/window_main.h"

#include <QApplication>

#include <cstdlib>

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
  QApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  options.picture = pictureWriter();
  DecoderProgram program(controlFd, std::move(options), log);
  DecoderWindow window(program);
  EventPump pump(program, [&application] { application.quit(); });
  window.afterAction = [&pump] { pump.sync(); };
  window.show();
  pump.sync();
  return application.exec();
}

}  // namespace kvt
