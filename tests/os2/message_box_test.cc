// Message boxes: the MB_ style decides buttons, icon and default button; the
// pressed button comes back as its MBID_ value.

#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "cp850/literal.h"
#include "os2/message_box.h"
#include "os2/message_queue.h"
#include "os2/styles.h"
#include "os2/testing.h"
#include "os2/window.h"

namespace {

using namespace cp850::literals;
using os2::testing::MessageBoxShown;

struct StyleCase {
  ULONG style;
  std::vector<ULONG> buttons;
  ULONG defaultButton;
  ULONG icon;
};

void PrintTo(const StyleCase& c, std::ostream* out) { *out << "style 0x" << std::hex << c.style; }

class MessageBoxStyle : public ::testing::TestWithParam<StyleCase> {
 protected:
  void SetUp() override { WinCreateMsgQueue(WinInitialize(0), 0); }
  void TearDown() override {
    os2::testing::stopAnsweringMessageBoxes();
    os2::testing::clearMessageBoxes();
  }
};

TEST_P(MessageBoxStyle, ShowsTheButtonsIconAndDefaultOfTheStyle) {
  const StyleCase& c = GetParam();
  for (const ULONG answer : c.buttons) {
    os2::testing::clearMessageBoxes();
    os2::testing::scriptMessageBoxAnswers({answer});
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "Text", "Titel", 1, c.style), answer);
    const auto shown = os2::testing::messageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].buttons, c.buttons);
    EXPECT_EQ(shown[0].defaultButton, c.defaultButton);
    EXPECT_EQ(shown[0].icon, c.icon);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxStyle,
    ::testing::Values(
        StyleCase{MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, {MBID_YES, MBID_NO}, MBID_YES, MB_ICONQUESTION},
        StyleCase{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_MOVEABLE, {MBID_YES, MBID_NO}, MBID_NO,
                  MB_ICONQUESTION},
        StyleCase{MB_OK | MB_MOVEABLE, {MBID_OK}, MBID_OK, MB_NOICON},
        StyleCase{MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE, {MBID_OK}, MBID_OK, MB_ICONEXCLAMATION},
        StyleCase{MB_OKCANCEL | MB_ICONHAND, {MBID_OK, MBID_CANCEL}, MBID_OK, MB_ICONHAND},
        StyleCase{MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONASTERISK, {MBID_YES, MBID_NO, MBID_CANCEL}, MBID_CANCEL,
                  MB_ICONASTERISK},
        StyleCase{MB_ABORTRETRYIGNORE, {MBID_ABORT, MBID_RETRY, MBID_IGNORE}, MBID_ABORT, MB_NOICON}));

TEST(MessageBox, TextAndCaptionAreShownConvertedFromCodePage850) {
  WinCreateMsgQueue(WinInitialize(0), 0);
  QString text;
  QString caption;
  os2::testing::answerMessageBoxes([&](const MessageBoxShown&) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box) {
      text = box->text();
      caption = box->windowTitle();
    }
    return MBID_NO;
  });
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "möchten Sie die neuen Daten\nan die vorhandenen anfügen ?"_cp850,
                          "Daten laden"_cp850, 1, MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE),
            MBID_NO);
  os2::testing::stopAnsweringMessageBoxes();
  os2::testing::clearMessageBoxes();
  EXPECT_EQ(text, QStringLiteral("möchten Sie die neuen Daten\nan die vorhandenen anfügen ?"));
  EXPECT_EQ(caption, QStringLiteral("Daten laden"));
}

TEST(MessageBox, IsWideEnoughForACaptionThatNamesTheField) {
  WinCreateMsgQueue(WinInitialize(0), 0);
  os2::testing::scriptMessageBoxAnswers({MBID_OK});
  WinMessageBox(HWND_DESKTOP, 0, "falsch"_cp850, "Kontonummer des Empfängers (höchstens 10 Ziffern)"_cp850, 1,
                MB_OK | MB_ICONHAND);
  const auto shown = os2::testing::messageBoxes();
  os2::testing::stopAnsweringMessageBoxes();
  os2::testing::clearMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_GE(shown[0].width, shown[0].captionWidth) << "a short text does not make the title bar cut the caption";
}

TEST(MessageBox, QtsOwnTextsAreGerman) {
  WinInitialize(0);
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("Datei&name:"));
}

TEST(MessageBox, AnUnexpectedBoxIsClosedLikeEscapeAndMarked) {
  WinCreateMsgQueue(WinInitialize(0), 0);
  os2::testing::scriptMessageBoxAnswers({});
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "?", "?", 1, MB_YESNO), MBID_NO);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "?", "?", 1, MB_OKCANCEL), MBID_CANCEL);
  const auto shown = os2::testing::messageBoxes();
  os2::testing::stopAnsweringMessageBoxes();
  os2::testing::clearMessageBoxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].answer, MBID_ERROR);
}

}  // namespace
