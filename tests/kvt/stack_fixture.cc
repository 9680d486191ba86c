#include "stack_fixture.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "decoder/kvtapi.h"
#include "settings/store.h"
#include "tests/support/child_process.h"

namespace testing_support {
namespace fs = std::filesystem;

void StackTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  scratch_ = fs::temp_directory_path() /
             ("kvt-stack-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
  fs::remove_all(scratch_);
  fs::create_directories(scratch_ / "work");
  ::setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
  // The decoder program shows no window unless a test asks for one.
  for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(display);
  previousDirectory_ = fs::current_path();
  fs::current_path(scratch_ / "work");
}

void StackTest::TearDown() {
  KvtTerminateDLL();
  EXPECT_EQ(descendants(), std::vector<pid_t>{}) << "a process of the stack was left behind";
  fs::current_path(previousDirectory_);
  fs::remove_all(scratch_);
}

void StackTest::setDialEntry(int number, const std::string& text) {
  std::unique_ptr<settings::Store> store;
  settings::Status status = settings::Store::open(store);
  ASSERT_TRUE(status.ok()) << status.message();
  status = store->set("dial." + std::to_string(number), text);
  ASSERT_TRUE(status.ok()) << status.message();
}

std::vector<pid_t> StackTest::descendants() {
  std::multimap<pid_t, pid_t> children;
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* entry = ::readdir(proc)) {
      const pid_t pid = std::atoi(entry->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // pid (comm) state ppid ...: comm may hold blanks, so read after the last ')'.
      std::istringstream rest(line.substr(line.rfind(')') + 1));
      char state = 0;
      pid_t parent = 0;
      rest >> state >> parent;
      children.emplace(parent, pid);
    }
    ::closedir(proc);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> open{::getpid()};
  while (!open.empty()) {
    const pid_t parent = open.back();
    open.pop_back();
    for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
      found.push_back(it->second);
      open.push_back(it->second);
    }
  }
  return found;
}

std::vector<std::string> ledgerLines() {
  const test_support::LedgerListing listing = test_support::listLedger(KVT_DATEXJ);
  EXPECT_EQ(listing.exitCode, 0) << listing.err;
  return listing.bookings;
}

std::string errorText(unsigned short code) {
  char buffer[256];
  KvtGetErrorString(code, buffer, sizeof buffer);
  return buffer;
}

}  // namespace testing_support
