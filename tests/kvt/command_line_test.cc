#include "kvt/command_line.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

TEST(CommandLine, BlanksSeparateAndQuotesKeepThem) {
  EXPECT_EQ(kvt::splitCommandLine("datexj --stdio --baud 1200"), (Words{"datexj", "--stdio", "--baud", "1200"}));
  EXPECT_EQ(kvt::splitCommandLine(R"(  "/opt/my service/run"  "a b" ""  )"), (Words{"/opt/my service/run", "a b", ""}));
  EXPECT_EQ(kvt::splitCommandLine("x;rm -rf $HOME"), (Words{"x;rm", "-rf", "$HOME"})) << "no shell meaning";
}

TEST(CommandLine, BrokenCommandsSayWhy) {
  for (const char* command : {"", "   ", "\"open"}) {
    std::string reason;
    EXPECT_FALSE(kvt::splitCommandLine(command, &reason).has_value()) << command;
    EXPECT_FALSE(reason.empty());
  }
}

}  // namespace
