#include "kvt/link/kavrel_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class KavrelPath : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kvt-path-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "drive" / "kavrel");
    fs::create_directories(root_ / "cwd");
    fs::create_directories(root_ / "other" / "Decoder");
    makeProgram(root_ / "drive" / "kavrel" / "kavrel");
    makeProgram(root_ / "other" / "Decoder" / "KAVREL.EXE");
    std::ofstream(root_ / "cwd" / "notes.txt") << "not a program";
    context_.defaultDriveRoot = root_ / "drive";
    context_.currentDirectory = root_ / "cwd";
    context_.installDirectory = root_ / "drive" / "kavrel";
    context_.drive = [this](char letter) -> std::optional<fs::path> {
      if (letter == 'D') return root_ / "other";
      return std::nullopt;
    };
  }
  void TearDown() override { fs::remove_all(root_); }

  static void makeProgram(const fs::path& file) {
    std::ofstream(file) << "#!/bin/sh\n";
    fs::permissions(file, fs::perms::owner_all);
  }

  fs::path root_;
  kvt::KavrelPathContext context_;
};

TEST_F(KavrelPath, Os2PathsFindTheKavrelProgram) {
  const struct {
    const char* path;
    fs::path expected;
  } cases[] = {
      {"E:\\KAVREL\\KAVREL.EXE", "drive/kavrel/kavrel"},  // default drive, case and .EXE ignored
      {"e:/kavrel/kavrel", "drive/kavrel/kavrel"},
      {"KAVREL.EXE", "drive/kavrel/kavrel"},              // relative: the install directory
      {"D:\\decoder\\kavrel.exe", "other/Decoder/KAVREL.EXE"},  // mapped drive, suffix on disk
  };
  for (const auto& c : cases) {
    const auto resolved = kvt::resolveKavrelPath(c.path, context_);
    ASSERT_TRUE(resolved.file.has_value()) << c.path << " looked: " << resolved.looked;
    EXPECT_EQ(fs::canonical(*resolved.file), fs::canonical(root_ / c.expected)) << c.path;
  }
}

TEST_F(KavrelPath, TheCurrentDirectoryComesFirst) {
  makeProgram(root_ / "cwd" / "kavrel");
  const auto resolved = kvt::resolveKavrelPath("KAVREL.EXE", context_);
  ASSERT_TRUE(resolved.file.has_value());
  EXPECT_EQ(fs::canonical(*resolved.file), fs::canonical(root_ / "cwd" / "kavrel"));
}

TEST_F(KavrelPath, AMissingProgramNamesWhereItWasLookedFor) {
  for (const char* path : {"E:\\KAVREL\\MISSING.EXE", "F:\\OTHER\\KAVREL.EXE", "notes.txt", "", "E:"}) {
    const auto resolved = kvt::resolveKavrelPath(path, context_);
    EXPECT_FALSE(resolved.file.has_value()) << path;
  }
  const auto resolved = kvt::resolveKavrelPath("E:\\KAVREL\\MISSING.EXE", context_);
  EXPECT_NE(resolved.looked.find("MISSING.EXE"), std::string::npos) << resolved.looked;
}

}  // namespace
