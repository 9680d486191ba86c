#include "render/gui_application.h"

#include <QGuiApplication>

#include <cstdio>

namespace render {
namespace {

// An offscreen application needs no runtime directory and no window
// manager; Qt's notes about them would only clutter the programs' error
// output.
QtMessageHandler previousHandler = nullptr;
bool quiet = false;

void quietRuntimeDirNote(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")) ||
      message.contains(QLatin1String("does not support propagateSizeHints"))) {
    return;
  }
  if (previousHandler != nullptr) {
    previousHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

}  // namespace

void quietPlatformNotes() {
  if (quiet) return;
  quiet = true;
  previousHandler = qInstallMessageHandler(quietRuntimeDirNote);
}

OffscreenGui::OffscreenGui() {
  if (QCoreApplication::instance() != nullptr) return;
  quietPlatformNotes();
  // Passed as arguments rather than through the environment, so that the
  // programs this process starts see the user's own settings.
  static int argc = 3;
  static char name[] = "kvtdemo";
  static char option[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {name, option, platform, nullptr};
  application_ = std::make_unique<QGuiApplication>(argc, argv);
}

OffscreenGui::~OffscreenGui() = default;

}  // namespace render
