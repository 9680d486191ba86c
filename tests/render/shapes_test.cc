// The characters the renderer draws itself, and which character a text cell
// asks the font for.

#include <gtest/gtest.h>

#include <cstdlib>

#include "render/block_shapes.h"
#include "render/cell_letter.h"

namespace {

using cept::CharacterSet;
using cept::Glyph;
using render::Coverage;
using render::Letter;

Coverage mosaic(std::uint8_t code, bool separated = false, int width = 12, int height = 10) {
  Coverage out(width, height);
  render::drawMosaic(code, separated, out);
  return out;
}

Coverage third(std::uint8_t code, int width = 12, int height = 10) {
  Coverage out(width, height);
  render::drawThirdSet(code, out);
  return out;
}

bool isSextant(int code) { return (code >= 0x21 && code <= 0x3F) || (code >= 0x60 && code <= 0x7E) || code == 0x5F; }

TEST(BlockShapes, EverySextantLightsExactlyTheBlocksOfItsBits) {
  // Centres of the six blocks in a 24 × 30 box, in bit order.
  const int centres[6][2] = {{6, 5}, {18, 5}, {6, 15}, {18, 15}, {6, 25}, {18, 25}};
  const int bits[6] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x40};
  for (int code = 0x21; code <= 0x7E; ++code) {
    if (!isSextant(code)) continue;
    for (bool separated : {false, true}) {
      const Coverage shape = mosaic(static_cast<std::uint8_t>(code), separated, 24, 30);
      for (int block = 0; block < 6; ++block) {
        const bool lit = code == 0x5F || (code & bits[block]) != 0;
        EXPECT_EQ(shape.at(centres[block][0], centres[block][1]), lit ? 255 : 0)
            << std::hex << code << " block " << block << (separated ? " separated" : "");
      }
    }
  }
}

TEST(BlockShapes, SeparatedMosaicsLeaveGapsBetweenBlocks) {
  const Coverage full = mosaic(0x5F, true);
  EXPECT_EQ(full.at(0, 0), 0) << "gap at the left";
  EXPECT_EQ(full.at(6, 0), 0) << "gap between the columns";
  EXPECT_EQ(full.at(2, 2), 0) << "gap below the top row";
  EXPECT_EQ(full.at(2, 0), 255);
  EXPECT_EQ(mosaic(0x5F, false).at(0, 0), 255);
}

TEST(BlockShapes, ThirdSetWedgesAreTheMosaicWedgesTurnedInsideOut) {
  for (int offset = 0; offset < 0x20; ++offset) {
    if ((offset & 0x0F) > 0x0D) continue;
    const Coverage wedge = mosaic(static_cast<std::uint8_t>(0x40 + offset), false, 24, 30);
    const Coverage inverse = third(static_cast<std::uint8_t>(0x60 + offset), 24, 30);
    EXPECT_FALSE(wedge.blank);
    EXPECT_FALSE(inverse.blank);
    for (std::size_t i = 0; i < wedge.alpha.size(); ++i) {
      ASSERT_LE(std::abs(wedge.alpha[i] + inverse.alpha[i] - 255), 1) << std::hex << 0x40 + offset << " pixel " << i;
    }
  }
  // The diagonal halves: 45 is the lower left triangle, 55 the lower right.
  EXPECT_EQ(mosaic(0x45).at(1, 8), 255);
  EXPECT_EQ(mosaic(0x45).at(10, 1), 0);
  EXPECT_EQ(mosaic(0x55).at(10, 8), 255);
  EXPECT_EQ(mosaic(0x55).at(1, 1), 0);
}

TEST(BlockShapes, TheThirdSetDrawsAShapeAtEveryUsedPosition) {
  for (int code = 0x21; code <= 0x7E; ++code) {
    const bool unused = code == 0x6E || code == 0x6F || code == 0x7E;
    EXPECT_EQ(third(static_cast<std::uint8_t>(code)).blank, unused) << std::hex << code;
  }
  // Line pieces join at the cell edges: a horizontal line reaches both sides
  // in the middle, a vertical one top and bottom.
  const Coverage horizontal = third(0x21);
  EXPECT_EQ(horizontal.at(0, 5), 255);
  EXPECT_EQ(horizontal.at(11, 5), 255);
  EXPECT_EQ(horizontal.at(0, 0), 0);
  const Coverage vertical = third(0x22);
  EXPECT_EQ(vertical.at(6, 0), 255);
  EXPECT_EQ(vertical.at(6, 9), 255);
  EXPECT_EQ(vertical.at(0, 5), 0);
}

TEST(CellLetter, TextCellsAskForTheirUnicodeCharacter) {
  struct Case {
    Glyph glyph;
    std::optional<Letter> letter;
  };
  const Case cases[] = {
      {{CharacterSet::Primary, 'A', 0}, Letter{U'A'}},
      {{CharacterSet::Primary, 0x24, 0}, Letter{U'\u00A4'}},      // currency sign
      {{CharacterSet::Primary, 0x7E, 0}, Letter{U'\u203E'}},      // overline
      {{CharacterSet::Primary, 0x20, 0}, std::nullopt},
      {{CharacterSet::Supplementary, 0x7B, 0}, Letter{U'\u00DF'}},  // ß
      {{CharacterSet::Supplementary, 0x48, 0}, Letter{U'\u00A8'}},  // umlaut alone
      {{CharacterSet::Supplementary, 0x5A, 0}, std::nullopt},       // unused
      {{CharacterSet::Composed, 'a', 0x48}, Letter{U'a', U'\u0308'}},
      {{CharacterSet::Composed, 'e', 0x42}, Letter{U'e', U'\u0301'}},
      {{CharacterSet::Mosaic, 0x35, 0}, std::nullopt},
      {{CharacterSet::Drcs, 0x21, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render::letterOf(c.glyph), c.letter) << static_cast<int>(c.glyph.set) << " " << std::hex << +c.glyph.code;
  }
}

}  // namespace
