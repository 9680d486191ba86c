// Pages built with the host-side encoder come back from the receiver as sent.

#include <gtest/gtest.h>

#include <string>

#include "cp850/literal.h"
#include "cept/encoder.h"
#include "cept_test_support.h"

namespace {

using cept::Colour;
using cept::Encoder;
using cept::testing::Decoded;
using namespace cp850::literals;

struct TextCase {
  const char* text;  // CP850
};

class EncoderRoundTrip : public ::testing::TestWithParam<TextCase> {};

TEST_P(EncoderRoundTrip, GermanTextComesBackByteForByte) {
  const std::string text = GetParam().text;
  Encoder page;
  page.beginPage().moveTo(3, 2).text(text).endPage();
  const Decoded d(page.bytes());
  EXPECT_EQ(d.row(3), " " + text + std::string(39 - text.size(), ' '));
}

INSTANTIATE_TEST_SUITE_P(Umlauts, EncoderRoundTrip,
                         ::testing::Values(TextCase{"Überweisung ausgeführt"_cp850}, TextCase{"ÄÖÜ äöü ß"_cp850},
                                           TextCase{"Straße, Größe, Maß: 5 %"_cp850},
                                           TextCase{"Empfänger: Hans Meierhof"_cp850},
                                           TextCase{"Preis 1,50 DM = $ 1,00; § 3"_cp850},
                                           TextCase{"Café à la crème, señor"_cp850},
                                           TextCase{"------------ Summe ------------"}, TextCase{"aaaaäääääßßßß"_cp850}));

TEST(EncoderRoundTrip, PositionsColoursSizesAndRepeatsArriveWhereSent) {
  Encoder page;
  page.beginPage()
      .moveTo(1, 1).text("Kopf")
      .moveTo(24, 36).text("Ende!")
      .moveTo(10, 5).foreground(Colour::Yellow).background(Colour::Blue).text("Farbe")
      .moveTo(12, 1).repeat('=', 40)
      .moveTo(15, 3).size(cept::Size::DoubleWidth).text("Breit").size(cept::Size::Normal)
      .moveTo(17, 1).size(cept::Size::DoubleHeight).text("Hoch").size(cept::Size::Normal)
      .serviceMessage(24, "Seite wird aufgebaut")
      .dct();
  cept::Receiver receiver;
  EXPECT_EQ(receiver.feed(page.bytes()), 1u);
  const cept::Screen& screen = receiver.screen();
  const auto row = [&](int r) { return cept::testing::rowText(screen, r); };
  EXPECT_EQ(row(1).substr(0, 4), "Kopf");
  EXPECT_EQ(row(10).substr(4, 5), "Farbe");
  EXPECT_EQ(screen.cell(9, 4).style.foreground, 3);
  EXPECT_EQ(screen.cell(9, 4).style.background, 4);
  EXPECT_EQ(row(12), std::string(40, '='));
  EXPECT_EQ(row(15).substr(2, 10), "B r e i t ");
  EXPECT_EQ(row(17).substr(0, 4), "Hoch");
  EXPECT_TRUE(screen.cell(15, 0).upperHalf);
  EXPECT_EQ(row(24), "Seite wird aufgebaut" + std::string(20, ' '));  // the message cleared the row first
  EXPECT_EQ(screen.cell(23, 0).style.foreground, cept::kWhite);
}

TEST(EncoderRoundTrip, TheEndOfAPageLeavesTheCursorOnInRow24) {
  Encoder page;
  page.beginPage().text("x").endPage().dct();
  cept::Receiver receiver;
  receiver.feed(page.bytes());
  EXPECT_EQ(receiver.screen().cursor(), (cept::Cursor{23, 0, true}));
}

}  // namespace
