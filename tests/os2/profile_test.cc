// The user profile entry of the decoder's directory, read from the settings
// store under the (test's scratch) XDG config directory.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "os2/profile.h"
#include "settings/store.h"

namespace {

std::string query(PCSZ application, PCSZ key, PCSZ defaultValue, ULONG length, ULONG* copied = nullptr) {
  char buffer[256];
  std::memset(buffer, 'X', sizeof buffer);
  const ULONG result = PrfQueryProfileString(HINI_USERPROFILE, application, key, defaultValue, buffer, length);
  EXPECT_EQ(buffer[length], 'X') << "written past the buffer";
  if (copied) *copied = result;
  return buffer;
}

TEST(Profile, ReadsTheStoreAndFallsBackToTheDefault) {
  ULONG copied = 0;
  // Seeded from the shipped defaults on first use.
  EXPECT_EQ(query("QMTBTX", "QMTBASEDIR", "", 128, &copied), "E:\\KAVREL\\");
  EXPECT_EQ(copied, 11u);
  EXPECT_EQ(query("QMTBTX", "FEHLT", "vorgabe", 128, &copied), "vorgabe");
  EXPECT_EQ(copied, 8u);

  std::unique_ptr<settings::Store> store;
  ASSERT_TRUE(settings::Store::open(store).ok());
  ASSERT_TRUE(store->set("profile.QMTBTX.QMTBASEDIR", "D:\\DECODER\\").ok());
  EXPECT_EQ(query("QMTBTX", "QMTBASEDIR", "", 128), "D:\\DECODER\\");
  ASSERT_TRUE(store->unset("profile.QMTBTX.QMTBASEDIR").ok());
  EXPECT_EQ(query("QMTBTX", "QMTBASEDIR", "", 128), "");
}

TEST(Profile, AValueThatDoesNotFitIsNotCut) {
  ULONG copied = 1;
  EXPECT_EQ(query("QMTBTX", "FEHLT", "C:\\EIN\\LANGER\\PFAD\\", 8, &copied), "");
  EXPECT_EQ(copied, 0u);
}

}  // namespace
