// The readers of DRCS and colour definitions, alone.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cept/colour_definition.h"
#include "cept/drcs_definition.h"
#include "cept_test_support.h"

namespace {

using cept::DrcsFormat;
using cept::testing::hex;

// Feeds US 23 sequences (their bytes after US 23), each one a begin/end.
cept::DrcsStore defineDrcs(const std::vector<std::string>& sequences) {
  cept::DrcsStore store;
  cept::DrcsDefinition definition;
  for (const std::string& sequence : sequences) {
    definition.begin();
    for (const char c : sequence) definition.data(static_cast<std::uint8_t>(c), store);
    definition.end();
  }
  return store;
}

std::vector<std::uint16_t> rows(const cept::DrcsGlyph& glyph, int plane = 0) {
  const auto& bits = glyph.bits[static_cast<std::size_t>(plane)];
  return {bits.begin(), bits.begin() + glyph.height()};
}

struct CompressionCase {
  const char* what;
  std::string data;  // after "21 30", format 6 x 5
  std::vector<std::uint16_t> rows;
};

class DrcsCompression : public ::testing::TestWithParam<CompressionCase> {};

TEST_P(DrcsCompression, ExpandsToTheRows) {
  const CompressionCase& c = GetParam();
  const cept::DrcsStore store = defineDrcs({hex("20 4c 41"), hex("21 30") + c.data});
  ASSERT_NE(store.glyph('!'), nullptr) << c.what;
  EXPECT_EQ(rows(*store.glyph('!')), c.rows) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, DrcsCompression,
    ::testing::Values(CompressionCase{"plain rows", hex("7f 40 55 6a 41"), {0x3F, 0x00, 0x15, 0x2A, 0x01}},
                      CompressionCase{"2C and 2D: rows of 0 and 1", hex("41 2c 2d 42"), {0x01, 0x00, 0x3F, 0x02, 0x00}},
                      CompressionCase{"21-2A: repeat the last row", hex("45 22 41"), {0x05, 0x05, 0x05, 0x01, 0x00}},
                      CompressionCase{"repeats stop at the block's end", hex("45 2a"), {0x05, 0x05, 0x05, 0x05, 0x05}},
                      CompressionCase{"2E: the rest like the last row", hex("41 43 2e"), {0x01, 0x03, 0x03, 0x03, 0x03}},
                      CompressionCase{"2F: the rest 1", hex("41 2f"), {0x01, 0x3F, 0x3F, 0x3F, 0x3F}},
                      CompressionCase{"20: the rest 0", hex("41 20 7f"), {0x01, 0x00, 0x00, 0x00, 0x00}},
                      CompressionCase{"cut short: missing rows are 0", hex("7f"), {0x3F, 0x00, 0x00, 0x00, 0x00}},
                      CompressionCase{"surplus rows are dropped", hex("41 42 43 44 45 46 47"), {1, 2, 3, 4, 5}}));

TEST(DrcsDefinition, TwelvePixelRowsTakeTwoBytesLeftHalfFirst) {
  const cept::DrcsStore store = defineDrcs({hex("20 47 41"), hex("21 30 60 41") + std::string(18, '\x40')});
  const cept::DrcsGlyph& glyph = *store.glyph('!');
  EXPECT_EQ(glyph.format, DrcsFormat::Matrix12x10);
  EXPECT_EQ(rows(glyph)[0], 0x801);
  EXPECT_EQ(glyph.pixel(0, 0), 1);
  EXPECT_EQ(glyph.pixel(11, 0), 1);
  EXPECT_EQ(glyph.pixel(1, 0), 0);
}

TEST(DrcsDefinition, HalfARowAtTheEndIsKeptPadded) {
  const cept::DrcsStore store = defineDrcs({hex("20 47 41"), hex("21 30 7f")});
  EXPECT_EQ(rows(*store.glyph('!'))[0], 0xFC0);
}

TEST(DrcsDefinition, FourColourGlyphsTakeTwoPlanesHighFirst) {
  const std::string plane1 = hex("60 40") + std::string(18, '\x40');
  const std::string plane0 = hex("60 60") + std::string(18, '\x40');
  const cept::DrcsStore store = defineDrcs({hex("20 47 42"), hex("21 30") + plane1 + hex("31") + plane0});
  const cept::DrcsGlyph& glyph = *store.glyph('!');
  EXPECT_EQ(glyph.planes, 2);
  EXPECT_EQ(glyph.pixel(0, 0), 3);
  EXPECT_EQ(glyph.pixel(6, 0), 1);
  EXPECT_EQ(glyph.pixel(1, 0), 0);
  // 40 bytes of data: the glyph takes two codes, the next block 0 goes to the third.
  EXPECT_EQ(store.glyph('"'), nullptr);
}

TEST(DrcsDefinition, AnotherBlockZeroDefinesTheNextCode) {
  const std::string glyph = std::string(20, '\x7f');
  const cept::DrcsStore store = defineDrcs({hex("20 47 41"), hex("21 30") + glyph + hex("30") + glyph});
  EXPECT_NE(store.glyph('!'), nullptr);
  EXPECT_NE(store.glyph('"'), nullptr);
}

TEST(DrcsDefinition, DataWithoutBlockMarkerStartsBlockZero) {
  const cept::DrcsStore store = defineDrcs({hex("20 4c 41"), hex("21 41 42")});
  EXPECT_EQ(rows(*store.glyph('!'))[1], 0x02);
}

TEST(DrcsDefinition, SurplusBeyondTheLastCodeIsDiscarded) {
  const std::string glyph = std::string(20, '\x7f');
  const cept::DrcsStore store = defineDrcs({hex("20 47 41"), hex("7e 30") + glyph + hex("30") + glyph + hex("30") + glyph,
                                            hex("7f 30") + glyph, hex("20 4a 41")});
  EXPECT_NE(store.glyph(0x7E), nullptr);
  EXPECT_EQ(store.glyph(0x7F), nullptr);
}

TEST(DrcsDefinition, UnknownFormatsDefineNothing) {
  const cept::DrcsStore store = defineDrcs({hex("20 45 41"), hex("21 30 7f 7f")});
  EXPECT_EQ(store.glyph('!'), nullptr);
}

cept::Palette defineColours(const std::vector<std::string>& sequences) {
  cept::Palette palette;
  cept::ColourDefinition definition;
  for (const std::string& sequence : sequences) {
    definition.begin();
    for (const char c : sequence) definition.data(static_cast<std::uint8_t>(c), palette);
  }
  return palette;
}

TEST(ColourDefinition, PairsCarryFourBitsPerChannel) {
  // 0 1 R3 G3 B3 R2 G2 B2 | 0 1 R1 G1 B1 R0 G0 B0
  const cept::Palette palette = defineColours({hex("20"), hex("31 36 64 40 52 40 49 40 40 64")});
  EXPECT_EQ(palette.colour(16), (cept::Rgb{0xCC, 0x00, 0x00}));
  EXPECT_EQ(palette.colour(17), (cept::Rgb{0x00, 0xCC, 0x00}));
  EXPECT_EQ(palette.colour(18), (cept::Rgb{0x00, 0x00, 0xCC}));
  EXPECT_EQ(palette.colour(19), (cept::Rgb{0x33, 0x00, 0x00}));
}

TEST(ColourDefinition, FixedTablesCannotBeRedefined) {
  const cept::Palette palette = defineColours({hex("30 37 7f 78")});
  EXPECT_EQ(palette.colour(7), cept::Palette{}.colour(7));
}

}  // namespace
