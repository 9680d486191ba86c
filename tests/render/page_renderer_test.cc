// The page renderer without fonts: colours, sizes, flashing, concealment,
// mosaics, DRCS and the 20-row format, on pages decoded from CEPT bytes.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "render/page_renderer.h"
#include "render_test_support.h"

namespace {

using cept::Rgb;
using render::Image;
using render::PageRenderer;
using render::RenderOptions;
using namespace render::testing;

// Full reset into parallel mode, then the test's bytes.
constexpr const char* kParallel = "1f 2f 42 ";

struct Page {
  explicit Page(const std::string& bytesHex, RenderOptions renderOptions = {}) : options(renderOptions) {
    receiver.feed(hex(bytesHex));
    PageRenderer renderer(glyphs);
    renderer.render(receiver.screen(), options, image);
  }
  Rgb at(int row, int column, int dx, int dy) const { return cellPixel(image, row, column, dx, dy, options); }
  // A letter's top left quarter shows the foreground, the rest the background.
  Rgb foreground(int row = 0, int column = 0) const { return at(row, column, 0, 0); }
  Rgb background(int row = 0, int column = 0) const { return at(row, column, 11, 9); }

  CornerGlyphs glyphs;
  cept::Receiver receiver;
  RenderOptions options;
  Image image;
};

TEST(PageRenderer, ColoursComeFromThePaletteAndShowWhatIsBehindTransparentCells) {
  struct Case {
    const char* bytes;
    Rgb foreground;
    Rgb background;
  };
  const Case cases[] = {
      {"81 94 41", kRedRgb, kBlueRgb},                           // red on blue
      {"81 94 9d 41", kBlueRgb, kRedRgb},                        // inverted polarity
      {"1b 23 20 53 81 9e 41", kRedRgb, kYellowRgb},             // transparent cell, yellow screen
      {"1b 23 20 53 1b 23 21 54 81 9e 41", kRedRgb, kBlueRgb},   // the row's background wins
      {"1b 23 20 5e 81 9e 41", kRedRgb, kBlackRgb},              // nothing behind: black
      {"9b 31 40 82 9b 30 40 41", Rgb{0, 0x7F, 0}, kBlackRgb},   // half-intensity table
      {"9b 31 40 80 9b 30 40 1b 23 20 53 41", kYellowRgb, kBlackRgb},  // transparent foreground
  };
  for (const Case& c : cases) {
    const Page page(std::string(kParallel) + c.bytes);
    EXPECT_EQ(page.foreground(), c.foreground) << c.bytes;
    EXPECT_EQ(page.background(), c.background) << c.bytes;
  }
}

TEST(PageRenderer, ConcealedTextShowsOnlyWhenRevealed) {
  const std::string bytes = std::string(kParallel) + "81 98 41";
  EXPECT_EQ(Page(bytes).foreground(), kBlackRgb);
  RenderOptions reveal;
  reveal.reveal = true;
  EXPECT_EQ(Page(bytes, reveal).foreground(), kRedRgb);
}

TEST(PageRenderer, FlashingFollowsThePhase) {
  struct Case {
    const char* attribute;
    int column;
    const char* shownInPhases;  // one character per phase 0 … 5
  };
  const Case cases[] = {
      {"89", 0, "111111"},     {"88", 0, "111000"},     {"9b 30 41", 0, "000111"},
      {"9b 32 41", 0, "011011"}, {"9b 33 41", 0, "101101"}, {"9b 34 41", 0, "110110"},
      {"9b 35 41", 0, "011011"}, {"9b 35 41", 1, "101101"}, {"9b 36 41", 1, "110110"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (int phase = 0; phase < render::kFlashPhases; ++phase) {
      RenderOptions options;
      options.flashPhase = phase;
      const Page page(std::string(kParallel) + "81 " + c.attribute + " 41 41", options);
      shown += page.foreground(0, c.column) == kRedRgb ? '1' : '0';
    }
    EXPECT_EQ(shown, c.shownInPhases) << c.attribute << " in column " << c.column;
  }
}

TEST(PageRenderer, AlternatingFlashSwitchesBetweenFullAndHalfIntensity) {
  for (int phase = 0; phase < render::kFlashPhases; ++phase) {
    RenderOptions options;
    options.flashPhase = phase;
    const Page page(std::string(kParallel) + "81 9b 31 41 41", options);
    const Rgb expected = phase < 3 ? kRedRgb : Rgb{0x7F, 0, 0};
    EXPECT_EQ(page.foreground(), expected) << "phase " << phase;
  }
}

TEST(PageRenderer, EnlargedGlyphsAreSplitOverTheirCells) {
  // The glyph source fills the top left quarter of the glyph box, so each
  // cell shows whether it draws the right part of the enlarged glyph.
  // Tall text is written in the lower row (row 2); the upper half goes above.
  const std::string at = "1f 42 41 81 ";
  const Page normal(std::string(kParallel) + at + "8c 41");
  EXPECT_EQ(normal.at(1, 0, 5, 4), kRedRgb);
  EXPECT_EQ(normal.at(1, 0, 6, 5), kBlackRgb);

  const Page tall(std::string(kParallel) + at + "8d 41");
  EXPECT_EQ(tall.at(0, 0, 5, 9), kRedRgb) << "the upper half's left half is covered to its bottom";
  EXPECT_EQ(tall.at(0, 0, 6, 0), kBlackRgb);
  EXPECT_EQ(tall.at(1, 0, 0, 0), kBlackRgb) << "the lower half is empty";

  const Page wide(std::string(kParallel) + at + "8e 41");
  EXPECT_EQ(wide.at(1, 0, 11, 4), kRedRgb) << "the left half's top half is covered to its right edge";
  EXPECT_EQ(wide.at(1, 0, 0, 5), kBlackRgb);
  EXPECT_EQ(wide.at(1, 1, 0, 0), kBlackRgb) << "the right half is empty";

  const Page big(std::string(kParallel) + at + "8f 41");
  EXPECT_EQ(big.at(0, 0, 0, 0), kRedRgb);
  EXPECT_EQ(big.at(0, 0, 11, 9), kRedRgb) << "the upper left quarter is covered whole";
  EXPECT_EQ(big.at(0, 1, 0, 0), kBlackRgb);
  EXPECT_EQ(big.at(1, 0, 0, 0), kBlackRgb);
  EXPECT_EQ(big.at(1, 1, 0, 0), kBlackRgb);
}

TEST(PageRenderer, UnderlineMarksTextButNotMosaics) {
  const Page text(std::string(kParallel) + "81 9a 41 20");
  for (int x : {0, 11}) EXPECT_EQ(text.at(0, 0, x, 9), kRedRgb);
  EXPECT_EQ(text.at(0, 1, 6, 9), kRedRgb) << "an underlined blank shows the line too";
  EXPECT_EQ(text.at(0, 0, 11, 8), kBlackRgb);

  // Lining makes mosaics separated: a gap at the left and at the bottom.
  const Page mosaic(std::string(kParallel) + "81 9a 0e 35");
  EXPECT_EQ(mosaic.at(0, 0, 0, 0), kBlackRgb);
  EXPECT_EQ(mosaic.at(0, 0, 3, 0), kRedRgb);
  EXPECT_EQ(mosaic.at(0, 0, 3, 9), kBlackRgb);
}

TEST(PageRenderer, MosaicsAreDrawnAsSextantBlocks) {
  const Page page(std::string(kParallel) + "81 0e 35 5f 21 7c");
  // 35: left half; 5F: full block; 21: top left; 7C: lower two thirds.
  for (int y : {0, 9}) {
    EXPECT_EQ(page.at(0, 0, 5, y), kRedRgb);
    EXPECT_EQ(page.at(0, 0, 6, y), kBlackRgb);
    EXPECT_EQ(page.at(0, 1, 11, y), kRedRgb);
  }
  EXPECT_EQ(page.at(0, 2, 0, 2), kRedRgb);
  EXPECT_EQ(page.at(0, 2, 0, 3), kBlackRgb) << "a 10-pixel cell splits 3 + 4 + 3";
  EXPECT_EQ(page.at(0, 3, 0, 2), kBlackRgb);
  EXPECT_EQ(page.at(0, 3, 11, 3), kRedRgb);
}

TEST(PageRenderer, DrcsGlyphsAreDrawnFromTheirBitmaps) {
  // Glyph 21 (12 × 10, two colours): the top row lit, the rest empty.
  const std::string twoColours = "1f 23 20 47 41 1f 23 21 30 7f 7f 20 1f 41 41 1b 28 20 40 81 94 21";
  const Page page(std::string(kParallel) + twoColours);
  for (int x : {0, 11}) {
    EXPECT_EQ(page.at(0, 0, x, 0), kRedRgb);
    EXPECT_EQ(page.at(0, 0, x, 1), kBlueRgb);
  }
  // Four colours: both planes lit in the top row = DRCS colour 3 (colour 19,
  // yellow until redefined); value 0 = colour 16 (black).
  const std::string fourColours = "1f 23 20 47 42 1f 23 21 30 7f 7f 20 31 7f 7f 20 1f 41 41 1b 28 20 40 81 94 21";
  const Page coloured(std::string(kParallel) + fourColours);
  EXPECT_EQ(coloured.at(0, 0, 5, 0), kYellowRgb);
  EXPECT_EQ(coloured.at(0, 0, 5, 1), kBlackRgb);
  // An undefined code shows the cell's background.
  const Page undefined(std::string(kParallel) + "1b 28 20 40 81 94 22");
  EXPECT_EQ(undefined.at(0, 0, 0, 0), kBlueRgb);
}

TEST(PageRenderer, TwentyRowPagesHaveTallerCells) {
  // US 2D 42: 20 rows of 12 pixels; row 20 starts at pixel 228.
  const Page page(std::string(kParallel) + "1f 2d 42 1f 54 41 81 41");
  ASSERT_EQ(page.image.height(), render::kPageHeight);
  EXPECT_EQ(render::rgbOf(page.image.pixel(0, 228)), kRedRgb);
  EXPECT_EQ(render::rgbOf(page.image.pixel(0, 228 + 5)), kRedRgb);
  EXPECT_EQ(render::rgbOf(page.image.pixel(0, 228 + 6)), kBlackRgb);
}

TEST(PageRenderer, ScaleMultipliesTheLogicalPixelsAndIsKeptInRange) {
  RenderOptions tv = render::kScreenPicture;
  const Page page(std::string(kParallel) + "81 41", tv);
  EXPECT_EQ(page.image.width(), 960);
  EXPECT_EQ(page.image.height(), 720);
  EXPECT_EQ(page.at(0, 0, 11, 14), kRedRgb);
  EXPECT_EQ(page.at(0, 0, 12, 15), kBlackRgb);

  for (const auto& [asked, got] : {std::pair{0, 1}, std::pair{-3, 1}, std::pair{100, render::kMaxScale}}) {
    RenderOptions options;
    options.scaleX = options.scaleY = asked;
    const Page clamped(std::string(kParallel) + "41", options);
    EXPECT_EQ(clamped.image.width(), render::kPageWidth * got) << asked;
  }
}

TEST(PageRenderer, TheCursorIsMarkedOnlyWhenAskedAndShown) {
  const std::string bytes = std::string(kParallel) + "1f 43 45 11";  // row 3, column 5, cursor on
  RenderOptions withCursor;
  withCursor.cursor = true;
  EXPECT_EQ(Page(bytes, withCursor).at(2, 4, 0, 0), kWhiteRgb);
  EXPECT_EQ(Page(bytes).at(2, 4, 0, 0), kBlackRgb);
  EXPECT_EQ(Page(std::string(kParallel) + "1f 43 45 14", withCursor).at(2, 4, 0, 0), kBlackRgb) << "cursor off";
}

TEST(PageRenderer, ScreensTheDecoderNeverMakesStillRender) {
  // Fuzzers build screens directly: halves without an enlarged size, colour
  // numbers past the table, a cursor off the page.
  cept::Screen screen;
  screen.cell(0, 0).glyph = cept::Glyph{cept::CharacterSet::Primary, 'A', 0};
  screen.cell(0, 0).rightHalf = true;
  screen.cell(0, 1).glyph = cept::Glyph{cept::CharacterSet::Mosaic, 0x7F, 0};
  screen.cell(0, 1).style.foreground = 200;
  screen.cell(0, 2).glyph = cept::Glyph{cept::CharacterSet::Drcs, 0xFF, 0};
  screen.cell(0, 3).style.flash = static_cast<cept::Flash>(77);
  screen.cursor() = cept::Cursor{30, -4, true};
  CornerGlyphs glyphs;
  PageRenderer renderer(glyphs);
  RenderOptions options;
  options.cursor = true;
  const Image image = renderer.render(screen, options);
  EXPECT_EQ(cellPixel(image, 0, 0, 0, 0), kWhiteRgb) << "drawn as the glyph's left half";
}

TEST(PageRenderer, AnyByteStreamRendersAndEveryFixtureHasAPicture) {
  render::BoxGlyphs boxes;
  PageRenderer renderer(boxes);
  Image image;
  std::mt19937 random(9);
  for (int round = 0; round < 150; ++round) {
    std::string bytes(1 + random() % 3000, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    cept::Receiver receiver;
    receiver.feed(bytes);
    RenderOptions options;
    options.scaleX = 1 + static_cast<int>(random() % 3);
    options.scaleY = 1 + static_cast<int>(random() % 3);
    options.flashPhase = static_cast<int>(random() % 12) - 3;
    options.reveal = random() % 2 == 0;
    options.cursor = true;
    renderer.render(receiver.screen(), options, image);
    ASSERT_EQ(image.width(), render::kPageWidth * options.scaleX);
  }
  for (const std::string& name : fixtureNames()) {
    cept::Receiver receiver;
    receiver.feed(readFile(fixtureDir() / name));
    renderer.render(receiver.screen(), {}, image);
    EXPECT_EQ(image.height(), render::kPageHeight) << name;
  }
}

}  // namespace
