#include <QApplication>

#include <errno.h>

#include <memory>

#include "os2/window.h"
#include "render/gui_application.h"

namespace {

// The application object that WinInitialize made, if it made one; a test
// (or a host program) may have made its own before.
struct OwnApplication {
  int argc = 1;
  char* argv[2] = {program_invocation_short_name, nullptr};
  std::unique_ptr<QApplication> application;
};

OwnApplication& own() {
  static OwnApplication instance;
  return instance;
}

}  // namespace

HAB WinInitialize(ULONG /*options*/) {
  if (!QCoreApplication::instance()) {
    auto& app = own();
    app.application = std::make_unique<QApplication>(app.argc, app.argv);
  }
  // Windows need a widget application.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
  render::useGermanQtTexts();
  return 1;
}

BOOL WinTerminate(HAB hab) {
  if (hab == 0) return FALSE;
  own().application.reset();
  return TRUE;
}
