// Every tool answers --help and --version without a display and without
// touching the user's files; the version is the product's.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>

#include "kvtdemo/version.h"
#include "tests/packaging/child_process.h"

namespace {

namespace fs = std::filesystem;
using packaging_test::ChildCommand;

struct Tool {
  const char* name;
  const char* path;
};

void PrintTo(const Tool& tool, std::ostream* out) { *out << tool.name; }

const Tool kTools[] = {
    {"kavrel", KVT_KAVREL},   {"datexj", KVT_DATEXJ},     {"kvt", KVT_KVT},
    {"kvtsettings", KVT_KVTSETTINGS}, {"ceptview", KVT_CEPTVIEW},
};

class ToolOptions : public ::testing::TestWithParam<Tool> {
 protected:
  void SetUp() override {
    scratch_ = fs::temp_directory_path() / ("kvt-help-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
  }
  void TearDown() override { fs::remove_all(scratch_); }

  packaging_test::ChildResult ask(const char* option) {
    ChildCommand command;
    command.arguments = {GetParam().path, option};
    command.directory = scratch_;
    command.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KVT_DEFAULTS"};
    command.set = {{"HOME", (scratch_ / "home").string()},
                {"XDG_CONFIG_HOME", (scratch_ / "config").string()},
                {"XDG_DATA_HOME", (scratch_ / "data").string()}};
    return packaging_test::run(command);
  }

  fs::path scratch_;
};

TEST_P(ToolOptions, HelpAndVersionWorkWithoutADisplayAndLeaveNoFiles) {
  const auto help = ask("--help");
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_EQ(help.err, "");
  EXPECT_NE(help.out.find(GetParam().name), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--version"), std::string::npos) << "the help names --version:\n" << help.out;

  const auto version = ask("--version");
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out, kvtdemo::versionLine(GetParam().name));

  // Asking for help never creates the settings, the ledger or anything else.
  EXPECT_TRUE(fs::is_empty(scratch_)) << fs::directory_iterator(scratch_)->path();
}

INSTANTIATE_TEST_SUITE_P(EveryTool, ToolOptions, ::testing::ValuesIn(kTools),
                         [](const auto& tool) { return std::string(tool.param.name); });

}  // namespace
