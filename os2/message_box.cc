#include "os2/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QPushButton>
#include <QTimer>

#include <vector>

#include "os2/message_queue_impl.h"
#include "os2/qt_text.h"
#include "os2/styles.h"
#include "os2/testing_state.h"
#include "os2/window_registry.h"

namespace {

struct ButtonKind {
  ULONG id;
  const char* text;
  QMessageBox::ButtonRole role;
};

const ButtonKind kOk{MBID_OK, "OK", QMessageBox::AcceptRole};
const ButtonKind kCancel{MBID_CANCEL, "Abbruch", QMessageBox::RejectRole};
const ButtonKind kAbort{MBID_ABORT, "Abbre&chen", QMessageBox::RejectRole};
const ButtonKind kRetry{MBID_RETRY, "&Wiederholen", QMessageBox::AcceptRole};
const ButtonKind kIgnore{MBID_IGNORE, "&Ignorieren", QMessageBox::AcceptRole};
const ButtonKind kYes{MBID_YES, "&Ja", QMessageBox::YesRole};
const ButtonKind kNo{MBID_NO, "&Nein", QMessageBox::NoRole};
const ButtonKind kEnter{MBID_ENTER, "&Eingabe", QMessageBox::AcceptRole};
const ButtonKind kHelp{MBID_HELP, "&Hilfe", QMessageBox::HelpRole};

std::vector<ButtonKind> buttonsFor(ULONG style) {
  std::vector<ButtonKind> buttons;
  switch (style & 0x000F) {
    case MB_OKCANCEL: buttons = {kOk, kCancel}; break;
    case MB_RETRYCANCEL: buttons = {kRetry, kCancel}; break;
    case MB_ABORTRETRYIGNORE: buttons = {kAbort, kRetry, kIgnore}; break;
    case MB_YESNO: buttons = {kYes, kNo}; break;
    case MB_YESNOCANCEL: buttons = {kYes, kNo, kCancel}; break;
    case MB_CANCEL: buttons = {kCancel}; break;
    case MB_ENTER: buttons = {kEnter}; break;
    case MB_ENTERCANCEL: buttons = {kEnter, kCancel}; break;
    default: buttons = {kOk}; break;
  }
  if (style & MB_HELP) buttons.push_back(kHelp);
  return buttons;
}

QMessageBox::Icon iconFor(ULONG style) {
  switch (style & 0x00F0) {
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    case MB_ICONHAND: return QMessageBox::Critical;
    default: return QMessageBox::NoIcon;
  }
}

ULONG styleOfIcon(QMessageBox::Icon icon) {
  switch (icon) {
    case QMessageBox::Question: return MB_ICONQUESTION;
    case QMessageBox::Warning: return MB_ICONEXCLAMATION;
    case QMessageBox::Information: return MB_ICONASTERISK;
    case QMessageBox::Critical: return MB_ICONHAND;
    default: return MB_NOICON;
  }
}

// The escape key answers with Cancel, else No, else the only button.
QAbstractButton* escapeButton(const std::vector<std::pair<QPushButton*, ULONG>>& buttons) {
  for (const ULONG id : {MBID_CANCEL, MBID_NO}) {
    for (const auto& [button, buttonId] : buttons) {
      if (buttonId == id) return button;
    }
  }
  return buttons.size() == 1 ? buttons.front().first : nullptr;
}

// Room in a title bar beside the caption: the window manager's icon and
// buttons.
constexpr int kTitleBarExtras = 160;

int captionWidthOf(const QMessageBox& box) {
  return box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
}

// A message box is as wide as its text asks; a caption that names the field
// concerned must not be cut by the title bar either.
void fitCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  grid->addItem(new QSpacerItem(captionWidthOf(box), 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(),
                0, 1, grid->columnCount());
}

}  // namespace

ULONG WinMessageBox(HWND /*parent*/, HWND owner, PCSZ text, PCSZ caption, ULONG /*windowId*/, ULONG style) {
  const auto queue = os2::detail::currentQueue();
  if (!queue || !qobject_cast<QApplication*>(QCoreApplication::instance())) return MBID_ERROR;

  QWidget* ownerWidget = os2::detail::widgetOf(owner);
  QMessageBox box(ownerWidget ? ownerWidget->window() : nullptr);
  box.setWindowTitle(os2::detail::fromCp850(caption ? caption : ""));
  box.setTextFormat(Qt::PlainText);
  box.setText(os2::detail::fromCp850(text ? text : ""));
  box.setIcon(iconFor(style));

  std::vector<std::pair<QPushButton*, ULONG>> buttons;
  for (const ButtonKind& kind : buttonsFor(style)) {
    buttons.emplace_back(box.addButton(QString::fromUtf8(kind.text), kind.role), kind.id);
  }
  const std::size_t defaultIndex = (style >> 8) & 0x0F;
  box.setDefaultButton(buttons[defaultIndex < buttons.size() ? defaultIndex : 0].first);
  box.setEscapeButton(escapeButton(buttons));
  fitCaption(box);

  auto& testing = os2::detail::testingState();
  if (testing.messageBoxAnswerer) {
    QTimer::singleShot(0, &box, [&] {
      os2::testing::MessageBoxShown shown{owner, text ? text : "", caption ? caption : "", style, {}, 0,
                                          styleOfIcon(box.icon()), MBID_ERROR, box.width(), captionWidthOf(box)};
      for (const auto& [button, id] : buttons) {
        shown.buttons.push_back(id);
        if (button == box.defaultButton()) shown.defaultButton = id;
      }
      // A copy: the answerer may replace itself.
      const auto answerer = testing.messageBoxAnswerer;
      shown.answer = answerer(shown);
      testing.messageBoxes.push_back(shown);
      for (const auto& [button, id] : buttons) {
        if (id == shown.answer) {
          button->click();
          return;
        }
      }
      if (box.escapeButton()) {
        box.escapeButton()->click();
      } else {
        box.done(0);
      }
    });
  }

  const os2::detail::MessageQueue::ModalLoop modal(*queue);
  box.exec();
  for (const auto& [button, id] : buttons) {
    if (box.clickedButton() == button) return id;
  }
  return MBID_ERROR;
}
