// Dialogs from templates: dialog units through the dialog font, the lower
// left origin, the dialog procedure's messages and the keys that end it.

#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "os2/dialog.h"
#include "os2/dialog_window.h"
#include "os2/message_queue.h"
#include "os2/messages.h"
#include "os2/resources.h"
#include "os2/styles.h"
#include "os2/testing.h"
#include "os2/testing_qt.h"
#include "os2/window.h"

namespace {

TEST(DialogUnits, ScaleByTheFontAndCountFromTheBottom) {
  const os2::detail::DialogUnits units{1.5, 2.0};
  const os2::DialogControl field{WC_ENTRYFIELD, nullptr, 31, WS_TABSTOP, 15, 146, 244, 8};
  EXPECT_EQ(os2::detail::controlRect(units, 173, field), QRect(23, 38, 366, 16));
  const os2::DialogControl bottom{WC_BUTTON, nullptr, 1, 0, 0, 0, 10, 10};
  EXPECT_EQ(os2::detail::controlRect(units, 173, bottom).bottom() + 1, 346);
}

constexpr os2::DialogControl kControls[] = {
    {WC_STATIC, "Feld", 0xFFFF, WS_VISIBLE | SS_TEXT, 5, 40, 40, 8},
    {WC_ENTRYFIELD, nullptr, 10, WS_VISIBLE | WS_TABSTOP | ES_MARGIN, 5, 30, 80, 8},
    {WC_BUTTON, "~OK", DID_OK, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 5, 5, 40, 12},
    {WC_BUTTON, "~Abbruch", DID_CANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 50, 5, 40, 12},
};
const os2::DialogTemplate kDialogs[] = {
    {77, "Probe", WS_VISIBLE | FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU, 0, 0, 100, 50, "8.Helv", kControls}};
const os2::ModuleResources kResources{{}, {}, kDialogs};

struct Heard {
  ULONG message;
  ULONG mp1;
};
std::vector<Heard> heard;

MRESULT probeProc(HWND dialog, ULONG message, MPARAM mp1, MPARAM mp2) {
  heard.push_back({message, LONGFROMMP(mp1)});
  if (message == WM_INITDLG) WinSendDlgItemMsg(dialog, 10, EM_SETTEXTLIMIT, MPFROMSHORT(4), nullptr);
  return WinDefDlgProc(dialog, message, mp1, mp2);
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WinCreateMsgQueue(WinInitialize(0), 0);
    os2::setProgramResources(kResources);
    heard.clear();
  }
  void TearDown() override { os2::testing::stopDrivingDialogs(); }

  // Runs the dialog with a key pressed in its entry field.
  static ULONG runWithKey(Qt::Key key, const char* typed = "") {
    os2::testing::driveDialogs([&](HWND dialog) {
      QLineEdit* field = qobject_cast<QLineEdit*>(os2::testing::widgetOf(WinWindowFromID(dialog, 10)));
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(os2::testing::widgetOf(dialog)->focusWidget(), field);
      QTest::keyClicks(field, typed);
      EXPECT_EQ(field->text().size(), std::min<qsizetype>(4, static_cast<qsizetype>(qstrlen(typed))));
      QTest::keyClick(field, key);
      os2::testing::processPending();
    });
    return WinDlgBox(HWND_DESKTOP, 0, probeProc, 0, 77, nullptr);
  }
};

std::vector<ULONG> commandsHeard() {
  std::vector<ULONG> commands;
  for (const Heard& h : heard) {
    if (h.message == WM_COMMAND) commands.push_back(h.mp1);
  }
  return commands;
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscapeCancels) {
  EXPECT_EQ(runWithKey(Qt::Key_Return, "abcdef"), DID_OK);
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(heard.front().message, WM_INITDLG);
  EXPECT_NE(heard.front().mp1, 0u);  // the control that gets the focus
  EXPECT_EQ(commandsHeard(), std::vector<ULONG>{DID_OK});
  EXPECT_EQ(heard.back().message, WM_DESTROY);

  heard.clear();
  EXPECT_EQ(runWithKey(Qt::Key_Escape), DID_CANCEL);
  EXPECT_EQ(commandsHeard(), std::vector<ULONG>{DID_CANCEL});
}

TEST_F(DialogTest, ControlsStandWhereTheTemplateSays) {
  os2::testing::driveDialogs([](HWND dialog) {
    QWidget* window = os2::testing::widgetOf(dialog);
    const auto units = os2::detail::dialogUnits(window->font());
    EXPECT_NEAR(window->width(), 100 * units.x, 1.0);
    EXPECT_NEAR(window->height(), 50 * units.y, 1.0);
    const QRect ok = os2::testing::widgetOf(WinWindowFromID(dialog, DID_OK))->geometry();
    EXPECT_NEAR(ok.bottom() + 1, window->height() - 5 * units.y, 1.0);  // 5 units above the bottom
    EXPECT_NEAR(ok.left(), 5 * units.x, 1.0);
    WinDismissDlg(dialog, 42);
  });
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, 0, probeProc, 0, 77, nullptr), 42u);
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, 0, probeProc, 0, 78, nullptr), DID_ERROR);  // no such template
}

}  // namespace
