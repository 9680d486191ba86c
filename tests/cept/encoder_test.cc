#include "cept/encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "cp850/literal.h"

namespace {

using namespace cp850::literals;

TEST(Encoder, GermanLettersGoOutAsSs2Pairs) {
  cept::Encoder e;
  e.text("Grüße"_cp850);
  EXPECT_EQ(e.bytes(), std::string("Gr\x19\x48\x75\x19\x7B" "e"));
}

TEST(Encoder, RunsOfFourOrMoreUseRepeat) {
  cept::Encoder e;
  e.text("aaa");
  EXPECT_EQ(e.take(), "aaa");
  e.text("bbbb");
  EXPECT_EQ(e.take(), "b\x12\x43");
  e.repeat('-', 70);  // 1 + 63 + 6 copies
  EXPECT_EQ(e.take(), std::string("-\x12\x7F\x12\x46"));
}

TEST(Encoder, NeverEmitsControlBytesInsideText) {
  cept::Encoder e;
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  e.text(all);
  for (const char c : e.bytes()) {
    const auto b = static_cast<unsigned char>(c);
    const bool allowed = (b >= 0x20 && b < 0x7F) || b == 0x19 || b == 0x12;
    EXPECT_TRUE(allowed) << "byte " << int(b);
  }
}

TEST(Encoder, PositionsAreClampedToTheScreen) {
  cept::Encoder e;
  e.moveTo(0, 41).moveTo(24, 1);
  EXPECT_EQ(e.bytes(), std::string("\x1f\x41\x68\x1f\x58\x41"));
}

}  // namespace
