// The standard window: frame, menu from the resource table, icon, client
// procedure with WM_CREATE, WM_SIZE, WM_COMMAND and WM_CLOSE as in PM, and
// positions counted from the lower left.

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <vector>

#include "cp850/literal.h"
#include "os2/message_queue.h"
#include "os2/messages.h"
#include "os2/resources.h"
#include "os2/styles.h"
#include "os2/testing.h"
#include "os2/testing_qt.h"
#include "os2/window.h"

namespace {

using namespace cp850::literals;
using os2::MenuItemKind;

constexpr os2::MenuItem kItems[] = {
    {0, "~Datei"_cp850, 10, MenuItemKind::Submenu},
    {1, "Ö~ffnen"_cp850, 11, MenuItemKind::Command},
    {1, nullptr, 0, MenuItemKind::Separator},
    {1, "~Mehr ..."_cp850, 12, MenuItemKind::Submenu},
    {2, "Fish & ~Chips"_cp850, 13, MenuItemKind::Command},
    {0, "~Hilfe"_cp850, 20, MenuItemKind::Submenu},
    {1, "~Info"_cp850, 21, MenuItemKind::Command},
};
constexpr const char* kIconRows[] = {"ab", "ba"};
constexpr os2::IconColour kIconPalette[] = {{'a', 0xFFFF0000}, {'b', 0xFF0000FF}};
const os2::MenuResource kMenus[] = {{7, kItems}};
const os2::IconResource kIcons[] = {{7, kIconRows, kIconPalette}};
const os2::ModuleResources kResources{kMenus, kIcons, {}};

struct Received {
  ULONG message;
  ULONG mp1;
  ULONG mp2;
};
std::vector<Received> received;

MRESULT clientProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  received.push_back({message, LONGFROMMP(mp1), LONGFROMMP(mp2)});
  return WinDefWindowProc(window, message, mp1, mp2);
}

class StdWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WinCreateMsgQueue(WinInitialize(0), 0);
    os2::setProgramResources(kResources);
    WinRegisterClass(1, "StdWindowTest", clientProc, CS_SIZEREDRAW, 0);
    received.clear();
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                  FCF_SHELLPOSITION | FCF_TASKLIST | FCF_ICON;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "StdWindowTest", "Übersicht"_cp850, WS_VISIBLE,
                                0, 7, &client_);
    ASSERT_NE(frame_, 0u);
    ASSERT_NE(client_, 0u);
  }
  void TearDown() override { WinDestroyWindow(frame_); }

  QMainWindow* frameWidget() { return qobject_cast<QMainWindow*>(os2::testing::widgetOf(frame_)); }

  HWND frame_ = 0;
  HWND client_ = 0;
};

TEST_F(StdWindowTest, FrameHasTitleIconAndTheMenuOfTheResource) {
  QMainWindow* frame = frameWidget();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Übersicht"));
  EXPECT_FALSE(frame->windowIcon().isNull());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_GT(frame->width(), 400);

  const auto bar = frame->menuBar()->actions();
  ASSERT_EQ(bar.size(), 2);
  EXPECT_EQ(bar[0]->text(), QStringLiteral("&Datei"));
  EXPECT_EQ(bar[1]->text(), QStringLiteral("&Hilfe"));
  const auto file = bar[0]->menu()->actions();
  ASSERT_EQ(file.size(), 3);
  EXPECT_EQ(file[0]->text(), QStringLiteral("Ö&ffnen"));
  EXPECT_TRUE(file[1]->isSeparator());
  const auto more = file[2]->menu()->actions();
  ASSERT_EQ(more.size(), 1);
  EXPECT_EQ(more[0]->text(), QStringLiteral("Fish && &Chips"));

  received.clear();
  more[0]->trigger();
  os2::testing::processPending();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, WM_COMMAND);
  EXPECT_EQ(received[0].mp1, 13u);
  EXPECT_EQ(received[0].mp2 & 0xFFFF, CMDSRC_MENU);
}

TEST_F(StdWindowTest, ClientHearsCreateThenItsSize) {
  // SetUp's creation: WM_CREATE first, then the size the frame gives it.
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(received[0].message, WM_CREATE);
  EXPECT_EQ(received[1].message, WM_SIZE);
  SWP client{};
  ASSERT_EQ(WinQueryWindowPos(client_, &client), TRUE);
  const Received& size = received.back();
  EXPECT_EQ(size.mp2 & 0xFFFF, static_cast<ULONG>(client.cx));
  EXPECT_EQ(size.mp2 >> 16, static_cast<ULONG>(client.cy));

  received.clear();
  frameWidget()->resize(500, 300);
  os2::testing::processPending();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back().message, WM_SIZE);
  EXPECT_EQ(received.back().mp2 & 0xFFFF, 500u);
}

TEST_F(StdWindowTest, ClosingTheFrameAsksTheClientWhichEndsTheLoop) {
  received.clear();
  frameWidget()->close();
  EXPECT_TRUE(frameWidget()->isVisible());  // only the client decides
  QMSG message{};
  EXPECT_EQ(WinGetMsg(1, &message, 0, 0, 0), TRUE);
  EXPECT_EQ(message.msg, WM_CLOSE);
  WinDispatchMsg(1, &message);  // the default procedure posts WM_QUIT
  EXPECT_EQ(WinGetMsg(1, &message, 0, 0, 0), FALSE);
  EXPECT_EQ(message.msg, WM_QUIT);
}

TEST_F(StdWindowTest, PositionsCountFromTheLowerLeftOfTheParent) {
  const HWND child = WinCreateWindow(client_, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 0, 0, client_, HWND_TOP, 5, nullptr,
                                     nullptr);
  ASSERT_NE(child, 0u);
  EXPECT_EQ(WinWindowFromID(client_, 5), child);
  EXPECT_EQ(WinWindowFromID(client_, 6), 0u);
  const int height = os2::testing::widgetOf(client_)->height();
  WinSetWindowPos(child, HWND_TOP, 10, 20, 30, 40, SWP_SIZE | SWP_MOVE | SWP_SHOW);
  EXPECT_EQ(os2::testing::widgetOf(child)->geometry(), QRect(10, height - 60, 30, 40));
  SWP position{};
  WinQueryWindowPos(child, &position);
  EXPECT_EQ(position.x, 10);
  EXPECT_EQ(position.y, 20);
  EXPECT_EQ(position.cx, 30);
  EXPECT_EQ(position.cy, 40);
  // Only a new size keeps the lower left corner.
  WinSetWindowPos(child, HWND_TOP, 0, 0, 50, 10, SWP_SIZE);
  WinQueryWindowPos(child, &position);
  EXPECT_EQ(position.y, 20);
  EXPECT_EQ(position.cx, 50);
}

}  // namespace
