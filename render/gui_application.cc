#include "render/gui_application.h"

#include <QGuiApplication>

namespace render {

void ensureGuiApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  // Passed as arguments rather than through the environment, so that the
  // programs this process starts see the user's own settings.
  static int argc = 3;
  static char name[] = "kvtdemo";
  static char option[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {name, option, platform, nullptr};
  // Never destroyed: it lives as long as the process.
  static QGuiApplication* application = new QGuiApplication(argc, argv);
  (void)application;
}

}  // namespace render
