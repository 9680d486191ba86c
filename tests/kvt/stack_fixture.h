#pragma once
// Runs the real decoder stack (library, decoder program, service) in a
// scratch directory of its own: settings and ledger live there, and every
// test ends with no process of the stack left behind.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class StackTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets dial entry `number` in the scratch settings store.
  void setDialEntry(int number, const std::string& text);
  // The processes started by this test process, with their descendants.
  static std::vector<pid_t> descendants();

  std::filesystem::path scratch_;
  std::filesystem::path previousDirectory_;
};

// The service's ledger in the scratch directory, one line per booked
// transfer (CSV without its header line).
std::vector<std::string> ledgerLines();

// The library's text for a code, as a std::string (CP850).
std::string errorText(unsigned short code);

}  // namespace testing_support
