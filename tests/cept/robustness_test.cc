// Any byte stream is accepted: no crash, nothing read or written out of
// bounds (run these under ASan/UBSan), every call returns, the screen stays
// consistent and decoding allocates nothing.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "allocation_counter.h"
#include "cept_test_support.h"

namespace {

using cept::testing::hex;

void expectConsistent(const cept::Screen& screen) {
  ASSERT_GE(screen.cursor().row, 0);
  ASSERT_LT(screen.cursor().row, screen.rowCount());
  ASSERT_GE(screen.cursor().column, 0);
  ASSERT_LT(screen.cursor().column, cept::kColumns);
  for (int row = 0; row < cept::kRows; ++row) {
    for (const cept::Cell& cell : screen.row(row)) {
      ASSERT_LT(cell.style.foreground, cept::kColourCount);
      ASSERT_LT(cell.style.background, cept::kColourCount);
      ASSERT_GE(cell.glyph.code, 0x20);
      ASSERT_LE(cell.glyph.code, 0x7E);
      ASSERT_LE(static_cast<int>(cell.glyph.set), static_cast<int>(cept::CharacterSet::Unknown));
    }
  }
  // Every text form can be made.
  ASSERT_EQ(cept::testing::pageText(screen).size(), 983u);
  ASSERT_FALSE(cept::toUtf8Text(screen).empty());
}

// Random streams from pieces of CEPT, so that sequences start and break
// everywhere: more of the parser is reached than with plain noise.
std::string randomCept(std::mt19937& random, std::size_t pieces) {
  static const std::string kPieces[] = {
      hex("1b"), hex("9b"), hex("1f"), hex("12"), hex("19"), hex("1d"), hex("1f 23"), hex("1f 26"), hex("1f 2d"),
      hex("1f 2f"), hex("1f 2f 40"), hex("1f 23 20"), hex("1f 26 20 22 20 35 40"), hex("1b 28 20 40"),
      hex("1b 7e"), hex("1b 7c"), hex("1b 23 21"), hex("1b 22 41"), hex("1b 22 40"), hex("9b 32 60"),
      hex("9b 31 50"), hex("9b 32 3b 39 55"), hex("8d"), hex("8f"), hex("8e"), hex("8c"), hex("9e"), hex("98"),
      hex("0c"), hex("18"), hex("0a"), hex("0b"), hex("08"), hex("1a"), hex("00"), "Text", hex("c8"), hex("30"),
      hex("7f"), hex("ff")};
  std::string bytes;
  for (std::size_t i = 0; i < pieces; ++i) {
    if (random() % 3 == 0) {
      bytes.push_back(static_cast<char>(random() % 256));
    } else {
      bytes += kPieces[random() % std::size(kPieces)];
    }
  }
  return bytes;
}

TEST(Robustness, RandomBytesAndRandomCeptPieces) {
  std::mt19937 random(20240);
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    if (round % 2 == 0) {
      bytes.resize(random() % 4000);
      for (char& c : bytes) c = static_cast<char>(random() % 256);
    } else {
      bytes = randomCept(random, random() % 1500);
    }
    cept::Receiver receiver;
    receiver.feed(bytes);
    expectConsistent(receiver.screen());
    if (HasFatalFailure()) FAIL() << "round " << round;
  }
}

TEST(Robustness, EveryCursorAddressIsClampedIntoTheScreen) {
  for (int twenty = 0; twenty < 2; ++twenty) {
    cept::Receiver receiver;
    if (twenty) receiver.feed(hex("1f 2d 42"));
    for (int row = 0x40; row <= 0x7F; ++row) {
      for (int column = 0x40; column <= 0x7F; ++column) {
        receiver.feed(std::string{'\x1f', static_cast<char>(row), static_cast<char>(column), 'x', '\x1f', '\x2f',
                                 '\x40', static_cast<char>(row), 'y', '\x1f', '\x2f', '\x4f'});
        ASSERT_NO_FATAL_FAILURE(expectConsistent(receiver.screen()));
      }
    }
  }
}

TEST(Robustness, EndlessRepeatsStayBounded) {
  std::string bytes = "#";
  for (int i = 0; i < 20000; ++i) bytes += hex("12 7f 8d 12 7f 8f 12 7f 8c");
  cept::Receiver receiver;
  receiver.feed(bytes);
  expectConsistent(receiver.screen());
}

TEST(Robustness, CutOffAndOversizedDefinitions) {
  const std::string cases[] = {
      hex("1f 23 20 47 42 1f 23 21 30 7f 7f 31"),                      // four colours, second plane missing
      hex("1f 23 20 4f 44 1f 23 21") + std::string(5000, '\x30'),      // block markers only
      hex("1f 23 20 46 44 1f 23 7e 30") + std::string(5000, '\x7f'),   // far more data than codes
      hex("1f 23 20 47 41 1f 23 21 30") + std::string(3000, '\x2a'),   // repeat codes without a row
      hex("1f 26 20 1f 26 31 36") + std::string(5001, '\x7f'),         // sixteen and far more colours
      hex("1f 26 39 39 39 39") + std::string(10, '\x41'),              // colour number above 31
      hex("1f 26 20 22 20 35 40 1f 26 33") + std::string(100, '\x5f'),  // DRCS colours past the fourth
      hex("1f 3e") + std::string(100000, 'A'),                          // a long telesoftware block
  };
  for (const std::string& bytes : cases) {
    cept::Receiver receiver;
    receiver.feed(bytes);
    receiver.feed(hex("1f 41 41") + "ok");
    EXPECT_EQ(cept::testing::rowText(receiver.screen(), 1).substr(0, 2), "ok");
    expectConsistent(receiver.screen());
  }
}

TEST(Robustness, DecodingAMegabyteAllocatesNothing) {
  std::mt19937 random(99);
  const std::string bytes = randomCept(random, 250000) + cept::testing::fixture("large_session_telesoftware.cept");
  cept::Receiver receiver;
  const long before = cept::testing::allocationCount();
  receiver.feed(bytes);
  for (std::size_t i = 0; i < bytes.size(); i += 4096) receiver.feed(std::string_view(bytes).substr(i, 4096));
  EXPECT_EQ(cept::testing::allocationCount(), before);
  expectConsistent(receiver.screen());
}

}  // namespace
