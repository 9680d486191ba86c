#include "os2/visual_bell.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "os2/testing_state.h"
#include "os2/thread_hand_over.h"

namespace os2::detail {
namespace {

QWidget* windowToFlash() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->windowType() != Qt::Desktop) return window;
  }
  return nullptr;
}

// A light veil over the whole window, gone by itself after `duration`.
QWidget* flash(ULONG duration) {
  QWidget* window = windowToFlash();
  if (window == nullptr) return nullptr;
  auto* veil = new QWidget(window);
  veil->setObjectName(QString::fromLatin1(kVisualBellName));
  veil->setAttribute(Qt::WA_TransparentForMouseEvents);
  veil->setAutoFillBackground(true);
  QPalette palette = veil->palette();
  palette.setColor(QPalette::Window, QColor(255, 255, 255, 160));
  veil->setPalette(palette);
  veil->setGeometry(window->rect());
  veil->show();
  veil->raise();
  QTimer::singleShot(static_cast<int>(duration), veil, [veil] { veil->deleteLater(); });
  return veil;
}

}  // namespace

void visualBell(ULONG duration) {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (application == nullptr) {
    pause(duration);
    return;
  }
  if (QThread::currentThread() == application->thread()) {
    // The window's own thread beeps and waits, as a sounded beep holds it:
    // the flash is drawn now, and gone once the beep's time has passed.
    if (QWidget* veil = flash(duration)) {
      veil->repaint();
      pause(duration);
      delete veil;
    } else {
      pause(duration);
    }
    return;
  }
  runInThreadOf(application, [duration] { flash(duration); });
  pause(duration);
}

}  // namespace os2::detail
