// The library's operations beyond the programs' eleven, over the real
// decoder program: page pictures (with and without the decoder's window), a
// host dialled by address, the page with its colours, text found on the page.

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cp850/literal.h"
#include "cept/receiver.h"
#include "decoder/kvt_extensions.h"
#include "decoder/kvtapi.h"
#include "decoder/return_codes.h"
#include "render/gui_application.h"
#include "render/page_pictures.h"
#include "render/png_file.h"
#include "stack_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace cp850::literals;
using decoder::ReturnCode;
using decoder::toCode;
using testing_support::StackTest;

const fs::path kPage = fs::path(KVT_FIXTURE_DIR) / "mosaic_travel_menu.cept";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How the decoder program runs: headless, with its window (offscreen), or
// asked for a window on a display that cannot be reached.
enum class Display { Headless, Window, Unreachable };

class Extensions : public StackTest, public ::testing::WithParamInterface<Display> {
 protected:
  void SetUp() override {
    StackTest::SetUp();
    if (GetParam() == Display::Window) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (GetParam() == Display::Unreachable) ::setenv("DISPLAY", "127.0.0.1:97", 1);
    // A host that sends a captured page and keeps the line.
    setDialEntry(2, "exec:/bin/sh -c \"cat '" + kPage.string() + "'; cat >/dev/null\"");
  }

  static void open() {
    ASSERT_EQ(KvtInitializeDLL(), 0);
    ASSERT_EQ(KvtOpen("KAVREL.EXE", "extensions_test", 0), 0);
  }

  // Whether the decoder program has Qt's libraries loaded.
  static bool decoderLoadedQt() {
    const auto children = descendants();
    EXPECT_FALSE(children.empty());
    return !children.empty() &&
           readFile("/proc/" + std::to_string(children.front()) + "/maps").find("libQt6") != std::string::npos;
  }
};

TEST_P(Extensions, ThePagePictureIsThePageAsDrawnOffline) {
  EXPECT_EQ(KvtSavePagePicture("page.png"), toCode(ReturnCode::NotInitialized));
  open();
  // Without a window the decoder starts lean, and loads its drawing part
  // only for the first picture.
  EXPECT_EQ(decoderLoadedQt(), GetParam() != Display::Headless);
  EXPECT_EQ(KvtSavePagePicture("page.png"), toCode(ReturnCode::NoPage));
  EXPECT_EQ(KvtSavePagePicture(""), toCode(ReturnCode::BadArgument));
  EXPECT_EQ(KvtSavePagePicture(nullptr), toCode(ReturnCode::BadArgument));
  ASSERT_EQ(KvtConnect(2), 0);

  // A relative path is the caller's: the scratch directory's "work".
  ASSERT_EQ(KvtSavePagePicture("page.png"), 0);
  const render::OffscreenGui gui;
  cept::Receiver offline;
  offline.feed(readFile(kPage));
  render::PagePictures pictures;
  const QImage expected = pictures.drawScreen(offline.screen(), {}).convertToFormat(QImage::Format_RGBA8888);
  const QImage saved = QImage("page.png").convertToFormat(QImage::Format_RGBA8888);
  EXPECT_EQ(saved.size(), QSize(480, 360)) << "the screen's 4:3";
  EXPECT_TRUE(saved == expected) << "the saved picture differs from the offline one";

  EXPECT_TRUE(decoderLoadedQt());

  const KvtCode failed = KvtSavePagePicture("missing/page.png");
  EXPECT_EQ(failed, toCode(ReturnCode::PictureNotSaved));
  EXPECT_NE(testing_support::errorText(failed).find("missing"), std::string::npos) << testing_support::errorText(failed);
  EXPECT_EQ(KvtDisconnect(), 0);
  EXPECT_EQ(KvtClose(), 0);
}

INSTANTIATE_TEST_SUITE_P(Displays, Extensions,
                         ::testing::Values(Display::Headless, Display::Window, Display::Unreachable),
                         [](const auto& instance) {
                           switch (instance.param) {
                             case Display::Headless: return "Headless";
                             case Display::Window: return "Window";
                             case Display::Unreachable: return "UnreachableDisplay";
                           }
                           return "";
                         });

TEST_F(StackTest, AHostByAddressMustBeANetworkHost) {
  ASSERT_EQ(KvtInitializeDLL(), 0);
  ASSERT_EQ(KvtOpen("KAVREL.EXE", "extensions_test", 0), 0);
  EXPECT_EQ(KvtConnectHost("exec:/bin/true"), toCode(ReturnCode::BadArgument)) << "no commands from a program's text";
  EXPECT_EQ(KvtConnectHost("builtin"), toCode(ReturnCode::BadArgument));
  EXPECT_EQ(KvtConnectHost("tcp:no host:1"), toCode(ReturnCode::BadArgument));
  EXPECT_EQ(KvtConnectHost(nullptr), toCode(ReturnCode::BadArgument));
  EXPECT_EQ(KvtConnectHost("tcp:127.0.0.1:1"), toCode(ReturnCode::LineRefused));
  EXPECT_EQ(KvtClose(), 0);
}

TEST_F(StackTest, TheColouredPageNeedsItsWholeBuffer) {
  ASSERT_EQ(KvtInitializeDLL(), 0);
  ASSERT_EQ(KvtOpen("KAVREL.EXE", "extensions_test", 0), 0);
  char small[64];
  std::memset(small, 'x', sizeof small);
  unsigned int needed = 0;
  EXPECT_EQ(KvtReadPageAnsi(small, sizeof small, &needed), toCode(ReturnCode::NoPage));
  ASSERT_EQ(KvtConnect(1), 0);
  EXPECT_EQ(KvtReadPageAnsi(small, sizeof small, &needed), toCode(ReturnCode::BadArgument));
  EXPECT_EQ(small[0], 'x') << "a buffer that is too small gets nothing";
  ASSERT_GT(needed, sizeof small);
  std::string page(needed, '\0');
  ASSERT_EQ(KvtReadPageAnsi(page.data(), needed, &needed), 0);
  page.resize(needed - 1);
  EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 23);
  EXPECT_NE(page.find("Willkommen bei Datex-J"), std::string::npos);
  EXPECT_NE(page.find("\x1b[0;38;2;"), std::string::npos);
  EXPECT_EQ(KvtDisconnect(), 0);
  EXPECT_EQ(KvtClose(), 0);
}

// The service's welcome page: its title in double height, read in row 3, and
// "Weiter zur Übersicht mit #" in row 8 from column 1, its Ü sent as accent
// and letter.
TEST_F(StackTest, FindTextGivesThePlaceOfATextWithinOneRow) {
  ASSERT_EQ(KvtInitializeDLL(), 0);
  ASSERT_EQ(KvtOpen("KAVREL.EXE", "extensions_test", 0), 0);
  int row = -1;
  int column = -1;
  EXPECT_EQ(KvtFindText("Datex-J", &row, &column), toCode(ReturnCode::NoPage));
  ASSERT_EQ(KvtConnect(1), 0);

  struct Case {
    const char* text;
    KvtCode code;
    int row;
    int column;
  };
  const Case cases[] = {
      {"Willkommen bei Datex-J", 0, 3, 1},
      {"Übersicht mit #"_cp850, 0, 8, 12},  // the composed Ü is one column
      {"mit #", 0, 8, 22},
      {"Ubersicht", toCode(ReturnCode::TextNotFound), -1, -1},
      {"Überweisung"_cp850, toCode(ReturnCode::TextNotFound), -1, -1},
      {"auf,    zum", toCode(ReturnCode::TextNotFound), -1, -1},  // never across a row's end
      {"", toCode(ReturnCode::BadArgument), -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    row = -1;
    column = -1;
    EXPECT_EQ(KvtFindText(c.text, &row, &column), c.code);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.column);
  }
  EXPECT_EQ(KvtFindText("Datex-J", nullptr, nullptr), 0) << "the place is optional";
  EXPECT_EQ(KvtFindText(nullptr, &row, &column), toCode(ReturnCode::BadArgument));
  EXPECT_NE(testing_support::errorText(toCode(ReturnCode::TextNotFound)).find("(\"auf,    zum\")"), std::string::npos)
      << "the text last looked for is named";
  EXPECT_EQ(KvtDisconnect(), 0);
  EXPECT_EQ(KvtClose(), 0);
  EXPECT_EQ(KvtFindText("Datex-J", &row, &column), toCode(ReturnCode::NotOpened));
}

}  // namespace
