#include "settings/ini_document.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using settings::IniDocument;
using namespace std::string_view_literals;

IniDocument parsed(const std::string& text) {
  IniDocument::ParseError error;
  auto document = IniDocument::parse(text, error);
  EXPECT_TRUE(document.has_value()) << "line " << error.lineNumber;
  return document.value_or(IniDocument{});
}

TEST(IniDocument, ChangingValuesKeepsCommentsOrderAndOtherLines) {
  IniDocument document = parsed(
      "; top comment\n"
      "[bank]\r\n"
      "  loginAccount =  9999999  \n"
      "# kept\n"
      "\n"
      "[dial]\n"
      "1=builtin\n");
  ASSERT_NE(document.find("bank", "loginAccount"), nullptr);
  EXPECT_EQ(*document.find("bank", "loginAccount"), "9999999");

  document.set("bank", "loginAccount", "1234");       // in place
  document.set("bank", "confirmAccount", "507293");   // end of its section, before the blank line
  document.set("drive", "E", "/opt/kavrel");          // new section at the end
  EXPECT_TRUE(document.erase("dial", "1"));
  EXPECT_FALSE(document.erase("dial", "1"));

  EXPECT_EQ(document.serialize(),
            "; top comment\n"
            "[bank]\n"
            "loginAccount=1234\n"
            "confirmAccount=507293\n"
            "# kept\n"
            "\n"
            "[dial]\n"
            "\n"
            "[drive]\n"
            "E=/opt/kavrel\n");
}

TEST(IniDocument, SerializedTextParsesBackToTheSameEntries) {
  IniDocument document;
  document.set("profile.QMTBTX", "QMTBASEDIR", "E:\\KAVREL\\");
  document.set("bank", "loginPin", "secretbox:abc=");
  document.set("bank", "loginAccount", "\x81\x94");  // CP850 bytes stay as they are
  const IniDocument again = parsed(document.serialize());
  EXPECT_EQ(again.serialize(), document.serialize());
  EXPECT_EQ(*again.find("bank", "loginAccount"), "\x81\x94");
  EXPECT_EQ(*again.find("bank", "loginPin"), "secretbox:abc=");
}

TEST(IniDocument, RefusesWhatItCannotRepresentAndSaysWhichLine) {
  struct Case {
    std::string_view text;
    std::size_t line;
  };
  const Case cases[] = {
      {"loginAccount=1\n"sv, 1},                // entry before any section
      {"[bank]\njust words\n"sv, 2},            // neither section nor entry
      {"[bank]\n=5\n"sv, 2},                    // entry without a name
      {"[bank\n"sv, 1},                         // unclosed section
      {"[]\n"sv, 1},                            // empty section name
      {"[bank]\na=1\n\n[bank]\na=2\n"sv, 5},    // same key twice, across repeated headers
      {"[bank]\na=1\x1b[31m\n"sv, 2},           // control byte
      {"[bank]\na=1\0002\n"sv, 2},              // NUL inside a line
  };
  for (const Case& c : cases) {
    IniDocument::ParseError error;
    EXPECT_FALSE(IniDocument::parse(c.text, error).has_value()) << c.text;
    EXPECT_EQ(error.lineNumber, c.line) << c.text;
    EXPECT_FALSE(error.reason.empty());
  }
}

// The store reads files of up to 1 MiB; one of distinct names is refused
// only after parsing. The check for doubles once compared every entry with
// every other, which held a program minutes at its start.
TEST(IniDocument, ParsesAStoreSizedFileOfDistinctNames) {
  std::string text = "[bank]\n";
  std::size_t count = 0;
  while (text.size() < (1u << 20) - 16) text += "k" + std::to_string(count++) + "=1\n";
  IniDocument::ParseError error;
  const auto document = IniDocument::parse(text, error);
  ASSERT_TRUE(document.has_value()) << error.reason;
  EXPECT_EQ(document->entries().size(), count);
  EXPECT_NE(document->find("bank", "k" + std::to_string(count - 1)), nullptr);
}

}  // namespace
