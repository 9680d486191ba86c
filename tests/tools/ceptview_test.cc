// The ceptview tool, run as a program.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "cp850/cp850.h"
#include "tests/cept/cept_test_support.h"
#include "tests/support/child_process.h"

namespace {

using Outcome = test_support::ChildResult;

// Runs ceptview with the arguments (no shell in between) and `input` on its
// standard input.
Outcome ceptview(const std::vector<std::string>& arguments, const std::string& input = {}) {
  test_support::ChildCommand command;
  command.arguments = {CEPTVIEW_PATH};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  test_support::ChildProcess child(command);
  EXPECT_TRUE(child.started());
  child.write(input);
  return child.finish(std::chrono::steady_clock::now() + std::chrono::seconds(60));
}

std::string fixturePath(const char* name) { return (cept::testing::fixtureDir() / name).string(); }

TEST(Ceptview, PrintsThe24RowsOfAPage) {
  const Outcome run = ceptview({fixturePath("bank_postbank_menu.cept")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 24);
  EXPECT_NE(run.out.find("Kontostand"), std::string::npos);
  EXPECT_NE(run.out.find("Umsätze"), std::string::npos);  // UTF-8
}

TEST(Ceptview, Cp850OutputIsTheTextExport) {
  const Outcome run = ceptview({"--cp850", fixturePath("text_forum_diacritics.cept")});
  cept::Receiver receiver;
  receiver.feed(cept::testing::fixture("text_forum_diacritics.cept"));
  EXPECT_EQ(run.out, cept::testing::pageText(receiver.screen()) + "\n");
}

TEST(Ceptview, AnsiOutputCarriesColours) {
  const Outcome truecolour = ceptview({"--ansi", fixturePath("polarity_double_width.cept")});
  EXPECT_EQ(truecolour.exitCode, 0);
  EXPECT_NE(truecolour.out.find("\x1b[0;38;2;"), std::string::npos);
  const Outcome palette = ceptview({"--ansi=256", fixturePath("polarity_double_width.cept")});
  EXPECT_NE(palette.out.find(";38;5;"), std::string::npos);
}

TEST(Ceptview, SeveralFilesGetHeadersAndAnUnreadableOneAnError) {
  const Outcome run = ceptview({fixturePath("cursor_only.cept"), "/nonexistent/page.cept", fixturePath("service_row23_prompt.cept")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("==> "), std::string::npos);
  EXPECT_NE(run.out.find("Anzeigen von Preis"), std::string::npos);  // the file after the bad one
  EXPECT_NE(run.err.find("Datei nicht lesbar"), std::string::npos);
  EXPECT_NE(run.err.find("/nonexistent/page.cept"), std::string::npos);
}

TEST(Ceptview, DirectoriesAreUnreadable) {
  const Outcome run = ceptview({cept::testing::fixtureDir().string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Datei nicht lesbar"), std::string::npos);
}

TEST(Ceptview, UsageErrorsAndHelp) {
  EXPECT_EQ(ceptview({}).exitCode, 2);
  const Outcome unknown = ceptview({"--colour", "x"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("--colour"), std::string::npos);
  const Outcome help = ceptview({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--cp850"), std::string::npos);
}

TEST(Ceptview, ReadsStandardInput) {
  const Outcome run = ceptview({"-"}, cept::testing::readFile(fixturePath("echo_edit_eszett.cept")));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 24);
}

}  // namespace
