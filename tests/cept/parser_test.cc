#include "cept/parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cept_test_support.h"

namespace {

using cept::testing::hex;

// Writes what the parser reports as one line of text; runs of graphics and
// of definition data are merged, so that any chunking gives the same log.
class Recorder final : public cept::ParserHandler {
 public:
  std::string log;

  void graphics(std::span<const std::uint8_t> bytes) override {
    if (!log.ends_with("'")) add("'");
    else log.pop_back();
    log.append(bytes.begin(), bytes.end());
    log += "'";
  }
  void control(std::uint8_t code) override { add(str("C0:%02X", code)); }
  void c1(std::uint8_t code) override { add(str("C1:%02X", code)); }
  void repeat(int count) override { add("RPT:" + std::to_string(count)); }
  void escape(const cept::EscapeSequence& s) override {
    std::string text = "ESC:";
    for (int i = 0; i < s.intermediateCount; ++i) text += str("%02X,", s.intermediates[i]);
    add(text + str("%02X", s.final) + (s.malformed ? "!" : ""));
  }
  void csi(const cept::CsiSequence& s) override {
    std::string text = "CSI:";
    for (int i = 0; i < s.parameterCount; ++i) text += std::to_string(s.parameters[i]) + ";";
    for (int i = 0; i < s.intermediateCount; ++i) text += str("%02X,", s.intermediates[i]);
    add(text + str("%02X", s.final) + (s.malformed ? "!" : ""));
  }
  void cursorAddress(int row, int column) override { add(str("APA:%d,%d", row, column)); }
  void format(bool twentyRows, bool wrapOff) override {
    add(std::string("FMT:") + (twentyRows ? "20" : "24") + (wrapOff ? ",nowrap" : ""));
  }
  void reset(cept::ResetKind kind) override { add(str("RESET:%d", static_cast<int>(kind))); }
  void serviceJump(int row) override { add(str("JUMP:%d", row)); }
  void serviceReturn() override { add("RETURN"); }
  void definitionBegin(std::uint8_t kind) override { add(str("DEF:%02X", kind)); }
  void definitionData(std::span<const std::uint8_t> bytes) override {
    if (!log.ends_with("]")) add("[");
    else log.pop_back();
    log.append(bytes.begin(), bytes.end());
    log += "]";
  }
  void definitionEnd() override { add("END"); }

 private:
  void add(const std::string& item) {
    if (!log.empty()) log += ' ';
    log += item;
  }
  template <typename... Args>
  static std::string str(const char* pattern, Args... args) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
  }
};

std::string parse(const std::string& bytes) {
  Recorder recorder;
  cept::Parser parser(recorder);
  parser.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return recorder.log;
}

std::string parseByteByByte(const std::string& bytes) {
  Recorder recorder;
  cept::Parser parser(recorder);
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    parser.feed(std::span(&byte, 1));
  }
  return recorder.log;
}

struct Case {
  const char* what;
  std::string bytes;
  const char* items;
};

class ParserItems : public ::testing::TestWithParam<Case> {};

TEST_P(ParserItems, AreReportedTheSameInOnePieceAndByteByByte) {
  const Case& c = GetParam();
  EXPECT_EQ(parse(c.bytes), c.items) << c.what;
  EXPECT_EQ(parseByteByByte(c.bytes), c.items) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ParserItems,
    ::testing::Values(
        Case{"text runs include GR bytes", "ab" + hex("c8 61 a0"), "'ab\xC8" "a\xA0'"},
        Case{"C0 and C1 controls", hex("0c 11 80 9d"), "C0:0C C0:11 C1:80 C1:9D"},
        Case{"7-bit C1 and CSI", hex("1b 40 1b 5b 31 40"), "C1:80 CSI:1;40"},
        Case{"designation and invocation", hex("1b 29 20 40 1b 7e 1b 2b 64"), "ESC:29,20,40 ESC:7E ESC:2B,64"},
        Case{"CSI with two parameters", hex("9b 32 3b 32 32 55"), "CSI:2;22;55"},
        Case{"CSI with an intermediate", hex("9b 21 72"), "CSI:21,72"},
        Case{"CSI with a private mark", hex("9b 3f 31 50"), "CSI:1;50!"},
        Case{"cursor address", hex("1f 58 41"), "APA:24,1"},
        Case{"repeat", "x" + hex("12 67"), "'x' RPT:39"},
        Case{"format and its optional bytes", hex("1f 2d 1f 2d 42 1f 2d 42 71 1f 2d 71"),
             "FMT:24 FMT:24 FMT:20 FMT:24 FMT:20 FMT:20,nowrap FMT:24 FMT:24,nowrap"},
        Case{"format followed by text", hex("1f 2d") + "A", "FMT:24 FMT:24"},
        Case{"resets, service jump and return", hex("1f 2f 41 1f 2f 44 1f 2f 40 58 1f 2f 4f"),
             "RESET:0 RESET:3 JUMP:24 RETURN"},
        Case{"definition ends at the first byte outside 20-7F", hex("1f 23 20 47 41 1f 41 41"),
             "DEF:23 [ GA] END APA:1,1"},
        Case{"telesoftware is a definition too", hex("1f 3e 41 42 43 0c"), "DEF:3E [ABC] END C0:0C"}));

INSTANTIATE_TEST_SUITE_P(
    Malformed, ParserItems,
    ::testing::Values(
        Case{"US US 4F 42: the first US is dropped", hex("1f 1f 4f 42"), "APA:15,2"},
        Case{"a control inside APA abandons it", hex("1f 41 0c 41"), "C0:0C 'A'"},
        Case{"a control inside ESC abandons it", hex("1b 28 1a 40"), "C0:1A '@'"},
        Case{"a control inside CSI abandons it", hex("9b 31 0a 50"), "C0:0A 'P'"},
        Case{"US followed by a C1 byte", hex("1f 9d"), "C1:9D"},
        Case{"RPT with a bad parameter is dropped", "a" + hex("12 0d 12 31"), "'a' C0:0D '1'"},
        Case{"NUL and link-level bytes vanish, even inside sequences", hex("00 1f 00 41 05 42 00 41"),
             "APA:1,2 'A'"},
        Case{"DCT inside a definition ends it", hex("1f 23 21 30 40 1a 41"), "DEF:23 [!0@] END C0:1A 'A'"},
        Case{"overlong escape", hex("1b 20 21 22 23 40"), "ESC:20,21,22,40!"},
        Case{"service jump cut by a control", hex("1f 2f 40 0c"), "C0:0C"},
        Case{"unknown US 2F function", hex("1f 2f 45") + "A", "'A'"}));

TEST(Parser, RandomChunksGiveTheSameItemsAsOnePiece) {
  const std::string bytes = cept::testing::fixture("bank_postbank_menu.cept");
  const std::string whole = parse(bytes);
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    Recorder recorder;
    cept::Parser parser(recorder);
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t n = std::min<std::size_t>(bytes.size() - i, random() % 17);
      parser.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i, n));
      i += n;
    }
    ASSERT_EQ(recorder.log, whole) << "round " << round;
  }
}

TEST(Parser, ResetDropsASequenceInProgress) {
  Recorder recorder;
  cept::Parser parser(recorder);
  const std::string head = hex("1f 41");
  parser.feed(std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()));
  parser.reset();
  const std::string tail = "A";
  parser.feed(std::span(reinterpret_cast<const std::uint8_t*>(tail.data()), tail.size()));
  EXPECT_EQ(recorder.log, "'A'");
}

}  // namespace
