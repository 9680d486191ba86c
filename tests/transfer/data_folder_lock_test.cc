// One transfer window per folder: the real program holds the lock beside the
// data file while it runs, a second one in the same folder is refused, and a
// program killed outright leaves nothing that keeps the next one out.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "cp850/literal.h"
#include "os2/message_box.h"
#include "os2/testing.h"
#include "tests/support/child_process.h"
#include "tests/transfer/main_window.h"
#include "transfer/data_folder_lock.h"


namespace uebpm::test {
namespace {

using namespace cp850::literals;

// Whether some program holds the lock on KVTDATA.LCK now.
bool lockHeld() {
  const int fd = ::open("KVTDATA.LCK", O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// The transfer window, started in the current folder, once it holds the
// lock; it is killed when the handle goes.
std::unique_ptr<test_support::ChildProcess> startProgram() {
  test_support::ChildCommand command;
  command.arguments = {KVT_UEBPM};
  auto program = std::make_unique<test_support::ChildProcess>(command);
  for (int i = 0; i < 500 && !lockHeld(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return program;
}

class DataFolderLockTest : public MainWindowTest {};

TEST_F(DataFolderLockTest, ASecondProgramInTheFolderEndsAndAKilledOneLeavesNothingStuck) {
  auto first = startProgram();
  ASSERT_TRUE(first->started());
  ASSERT_TRUE(lockHeld()) << "the running program holds the lock";

  os2::testing::scriptMessageBoxAnswers({MBID_OK});
  {
    DataFolderLock second;
    EXPECT_FALSE(second.acquire());
  }
  const auto boxes = os2::testing::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "Die Überweisungsdaten dieses Ordners werden bereits von einem anderen Programm bearbeitet."_cp850);
  EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONHAND | MB_MOVEABLE);
  EXPECT_FALSE(std::filesystem::exists("KVTDATA.LST")) << "nothing touched";

  first.reset();
  EXPECT_FALSE(lockHeld());
  {
    DataFolderLock after;
    EXPECT_TRUE(after.acquire());
    EXPECT_TRUE(lockHeld());
  }
  auto next = startProgram();
  ASSERT_TRUE(next->started());
  EXPECT_TRUE(lockHeld()) << "a new program starts";
  next.reset();
  EXPECT_EQ(os2::testing::messageBoxes().size(), 1u);
}

}  // namespace
}  // namespace uebpm::test
