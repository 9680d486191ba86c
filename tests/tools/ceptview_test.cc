// The ceptview tool, run as a program.

#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <string>

#include "cp850/cp850.h"
#include "tests/cept/cept_test_support.h"

namespace {

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Runs ceptview with fixed arguments (no outside input reaches the shell).
Outcome ceptview(const std::string& arguments) {
  // One file per test process: ctest runs the cases side by side.
  const std::filesystem::path errFile =
      std::filesystem::temp_directory_path() / ("ceptview_test." + std::to_string(::getpid()) + ".err");
  const std::string command = quoted(CEPTVIEW_PATH) + " " + arguments + " 2>" + quoted(errFile.string());
  Outcome run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = cept::testing::readFile(errFile);
  std::filesystem::remove(errFile);
  return run;
}

std::string fixturePath(const char* name) { return quoted((cept::testing::fixtureDir() / name).string()); }

TEST(Ceptview, PrintsThe24RowsOfAPage) {
  const Outcome run = ceptview(fixturePath("bank_postbank_menu.cept"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 24);
  EXPECT_NE(run.out.find("Kontostand"), std::string::npos);
  EXPECT_NE(run.out.find("Umsätze"), std::string::npos);  // UTF-8
}

TEST(Ceptview, Cp850OutputIsTheTextExport) {
  const Outcome run = ceptview("--cp850 " + fixturePath("text_forum_diacritics.cept"));
  cept::Receiver receiver;
  receiver.feed(cept::testing::fixture("text_forum_diacritics.cept"));
  EXPECT_EQ(run.out, cept::testing::pageText(receiver.screen()) + "\n");
}

TEST(Ceptview, AnsiOutputCarriesColours) {
  const Outcome truecolour = ceptview("--ansi " + fixturePath("polarity_double_width.cept"));
  EXPECT_EQ(truecolour.exitCode, 0);
  EXPECT_NE(truecolour.out.find("\x1b[0;38;2;"), std::string::npos);
  const Outcome palette = ceptview("--ansi=256 " + fixturePath("polarity_double_width.cept"));
  EXPECT_NE(palette.out.find(";38;5;"), std::string::npos);
}

TEST(Ceptview, SeveralFilesGetHeadersAndAnUnreadableOneAnError) {
  const Outcome run = ceptview(fixturePath("cursor_only.cept") + " /nonexistent/page.cept " + fixturePath("service_row23_prompt.cept"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("==> "), std::string::npos);
  EXPECT_NE(run.out.find("Anzeigen von Preis"), std::string::npos);  // the file after the bad one
  EXPECT_NE(run.err.find("Datei nicht lesbar"), std::string::npos);
  EXPECT_NE(run.err.find("/nonexistent/page.cept"), std::string::npos);
}

TEST(Ceptview, DirectoriesAreUnreadable) {
  const Outcome run = ceptview(quoted(cept::testing::fixtureDir().string()));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Datei nicht lesbar"), std::string::npos);
}

TEST(Ceptview, UsageErrorsAndHelp) {
  EXPECT_EQ(ceptview("").exitCode, 2);
  const Outcome unknown = ceptview("--colour x");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("--colour"), std::string::npos);
  const Outcome help = ceptview("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--cp850"), std::string::npos);
}

TEST(Ceptview, ReadsStandardInput) {
  const Outcome run = ceptview("- < " + fixturePath("echo_edit_eszett.cept"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 24);
}

}  // namespace
