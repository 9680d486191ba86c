#include "os2/frame_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>
#include <vector>

#include "os2/client_widget.h"
#include "os2/icon.h"
#include "os2/message_queue.h"
#include "os2/message_queue_impl.h"
#include "os2/messages.h"
#include "os2/qt_text.h"
#include "os2/styles.h"
#include "os2/window.h"
#include "os2/window_registry.h"
#include "os2/window_tree.h"

namespace os2::detail {

namespace {

// The size a shell gives a new main window: room for two lists of about 40
// characters side by side.
QSize shellSize(const QWidget& frame) {
  QSize size(660, 460);
  if (const QScreen* screen = frame.screen() ? frame.screen() : QGuiApplication::primaryScreen()) {
    const QSize available = screen->availableGeometry().size() * 9 / 10;
    size = size.boundedTo(available);
  }
  return size;
}

Qt::WindowFlags windowFlags(ULONG frameFlags) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  if (frameFlags & FCF_TITLEBAR) flags |= Qt::WindowTitleHint;
  if (frameFlags & FCF_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (frameFlags & FCF_MINBUTTON) flags |= Qt::WindowMinimizeButtonHint;
  if (frameFlags & FCF_MAXBUTTON) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

}  // namespace

FrameWindow::FrameWindow(HWND handle) : handle_(handle) {}

void FrameWindow::buildMenu(const MenuResource& resource) {
  QMenuBar* bar = menuBar();
  // The open submenu at each level; level 0 adds to the bar.
  std::vector<QMenu*> open;
  for (const MenuItem& item : resource.items) {
    const auto level = static_cast<std::size_t>(std::max(item.level, 0));
    open.resize(std::min(open.size(), level));
    QMenu* into = level == 0 || open.size() < level ? nullptr : open[level - 1];
    const QString text = mnemonicText(item.text ? item.text : "");
    switch (item.kind) {
      case MenuItemKind::Submenu: {
        QMenu* menu = into ? into->addMenu(text) : bar->addMenu(text);
        open.push_back(menu);
        break;
      }
      case MenuItemKind::Separator:
        if (into) into->addSeparator();
        break;
      case MenuItemKind::Command: {
        QAction* action = into ? into->addAction(text) : bar->addAction(text);
        const USHORT id = item.id;
        connect(action, &QAction::triggered, this, [this, id] {
          WinPostMsg(client_ ? client_ : handle_, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        });
        break;
      }
    }
  }
}

void FrameWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  WinPostMsg(client_ ? client_ : handle_, WM_CLOSE, nullptr, nullptr);
}

MRESULT frameProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(window, message, mp1, mp2);
}

}  // namespace os2::detail

using namespace os2::detail;

HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, PULONG frameCreateFlags, PCSZ clientClass, PCSZ title,
                        ULONG clientStyle, HMODULE hmod, ULONG idResources, PHWND clientWindow) {
  if (clientWindow) *clientWindow = 0;
  auto queue = currentQueue();
  if (!queue || parent != HWND_DESKTOP) return 0;
  const ULONG flags = frameCreateFlags ? *frameCreateFlags : 0;

  auto frameRecord = std::make_shared<Window>();
  frameRecord->parent = parent;
  frameRecord->style = frameStyle;
  frameRecord->proc = frameProc;
  frameRecord->queue = queue;
  const HWND frameHandle = WindowRegistry::instance().add(frameRecord);
  auto* frame = new FrameWindow(frameHandle);
  tagWidget(frame, frameHandle);
  frameRecord->widget = frame;

  frame->setWindowFlags(windowFlags(flags));
  frame->setWindowTitle(fromCp850(title ? title : ""));
  if (flags & FCF_MENU) {
    if (const os2::MenuResource* menu = os2::findMenu(hmod, idResources)) frame->buildMenu(*menu);
  }
  if (flags & FCF_ICON) {
    if (const os2::IconResource* icon = os2::findIcon(hmod, idResources)) {
      const QIcon picture = iconFromResource(*icon);
      frame->setWindowIcon(picture);
      // The task list shows the program's icon.
      if (flags & FCF_TASKLIST) QGuiApplication::setWindowIcon(picture);
    }
  }
  if (flags & FCF_SHELLPOSITION) frame->resize(shellSize(*frame));

  HWND client = 0;
  if (clientClass && *clientClass) {
    WindowRequest request;
    request.parent = frameHandle;
    request.owner = frameHandle;
    request.className = clientClass;
    request.style = clientStyle;
    request.id = FID_CLIENT;
    request.beforeCreate = [frame](HWND handle, QWidget& widget) {
      frame->setClient(handle);
      frame->setCentralWidget(&widget);
    };
    client = createWindow(request);
    if (client == 0) {
      WinDestroyWindow(frameHandle);
      return 0;
    }
  }
  if (!(flags & FCF_SIZEBORDER)) frame->setFixedSize(frame->size());
  if (clientWindow) *clientWindow = client;
  if (frameStyle & WS_VISIBLE) frame->show();
  return frameHandle;
}
