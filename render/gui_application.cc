#include "render/gui_application.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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

void useGermanQtTexts() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr || application->property("kvtGermanQtTexts").toBool()) return;
  auto* translator = new QTranslator(application);
  if (translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
    application->setProperty("kvtGermanQtTexts", true);
  } else {
    delete translator;
  }
}

OffscreenGui::OffscreenGui() {
  if (QCoreApplication::instance() != nullptr) return;
  quietPlatformNotes();
  // The platform is passed as an argument rather than through the
  // environment, so that the programs this process starts see the user's
  // own settings.
  application_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

OffscreenGui::~OffscreenGui() = default;

}  // namespace render
