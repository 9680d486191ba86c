#include "settings/store.h"

#include <sodium.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "settings/file_calls.h"
#include "settings/paths.h"
#include "tests/settings/temp_dir.h"
#include "tests/support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;
using settings::DialEntry;
using settings::Status;
using settings::Store;
using settings::StorePaths;
using settings::testing::modeOf;
using settings::testing::readFile;
using settings::testing::TempDir;
using settings::testing::writeFile;

fs::path shippedDefaults() {
  fs::path directory;
  EXPECT_TRUE(settings::shippedDataDir(directory).ok());
  return directory / "defaults.ini";
}

class StoreTest : public ::testing::Test {
 protected:
  std::unique_ptr<Store> open() {
    std::unique_ptr<Store> store;
    const Status status = Store::open(paths_, store);
    EXPECT_TRUE(status.ok()) << status.message();
    return store;
  }

  Status openStatus() {
    std::unique_ptr<Store> store;
    return Store::open(paths_, store);
  }

  static std::string pinOf(const Store& store, const char* name) {
    std::array<char, 16> buffer{};
    const Status status = store.pin(name, buffer);
    EXPECT_TRUE(status.ok()) << status.message();
    return buffer.data();
  }

  static std::string valueOf(const Store& store, const char* name) {
    std::string value;
    const Status status = store.value(name, value);
    EXPECT_TRUE(status.ok()) << status.message();
    return value;
  }

  // The sealed text of a PIN as it stands in settings.ini.
  std::string sealedLine(const char* name) {
    const std::string text = readFile(paths_.settingsFile);
    const auto start = text.find(std::string(name) + "=");
    return text.substr(start, text.find('\n', start) - start);
  }

  TempDir temp_;
  StorePaths paths_ = StorePaths::inDirectory(temp_.path() / "config" / "kvtdemo", shippedDefaults());
};

TEST_F(StoreTest, FirstUseSeedsTheShippedValuesWithThePinsSealed) {
  const auto store = open();
  ASSERT_TRUE(store);
  EXPECT_EQ(valueOf(*store, "loginAccount"), "9999999");
  EXPECT_EQ(valueOf(*store, "confirmAccount"), "507293");
  EXPECT_EQ(pinOf(*store, "loginPin"), "60817");
  EXPECT_EQ(pinOf(*store, "confirmPin"), "30472");
  EXPECT_EQ(store->profileString("QMTBTX", "QMTBASEDIR"), "E:\\KAVREL\\");

  // The shipped defaults are the only file where the PINs stand in clear.
  for (const fs::path& file : {paths_.settingsFile, paths_.keyFile}) {
    const std::string bytes = readFile(file);
    EXPECT_EQ(bytes.find("60817"), std::string::npos) << file;
    EXPECT_EQ(bytes.find("30472"), std::string::npos) << file;
  }
  EXPECT_NE(readFile(paths_.defaultsFile).find("60817"), std::string::npos);
  EXPECT_EQ(modeOf(paths_.directory), 0700u);
  EXPECT_EQ(modeOf(paths_.keyFile), 0600u);
  EXPECT_EQ(modeOf(paths_.settingsFile), 0600u);
  EXPECT_EQ(fs::file_size(paths_.keyFile), 32u);
}

TEST_F(StoreTest, LaterOpensReadTheStoreAsItIs) {
  open();
  const std::string settings = readFile(paths_.settingsFile);
  const std::string key = readFile(paths_.keyFile);
  const auto again = open();
  EXPECT_EQ(readFile(paths_.settingsFile), settings);
  EXPECT_EQ(readFile(paths_.keyFile), key);
  EXPECT_EQ(pinOf(*again, "loginPin"), "60817");
}

TEST_F(StoreTest, DriveDialAndProfileDefaults) {
  const auto store = open();
  std::optional<fs::path> directory = fs::path("/stale");
  ASSERT_TRUE(store->drive('E', directory).ok());
  EXPECT_FALSE(directory.has_value());  // the decoder program's own folder

  DialEntry entry;
  ASSERT_TRUE(store->dialEntry(1, entry).ok());
  EXPECT_EQ(entry.kind, DialEntry::Kind::Builtin);
  EXPECT_EQ(store->dialEntry(2, entry).code(), Status::Code::NotSet);
  EXPECT_EQ(store->dialEntry(0, entry).code(), Status::Code::UnknownName);

  // Entry 1 stays the built-in service when the user removes it.
  ASSERT_TRUE(store->unset("dial.1").ok());
  ASSERT_TRUE(store->dialEntry(1, entry).ok());
  EXPECT_EQ(entry.kind, DialEntry::Kind::Builtin);

  ASSERT_TRUE(store->unset("profile.QMTBTX.QMTBASEDIR").ok());
  EXPECT_FALSE(store->profileString("QMTBTX", "QMTBASEDIR").has_value());
  EXPECT_FALSE(store->profileString("OTHER", "QMTBASEDIR").has_value());
}

// What sending looks for on the bank's pages is seeded from the defaults;
// a store seeded before these settings existed, or one where they were
// removed, reads the shipped values.
TEST_F(StoreTest, TheBanksAnswersReadTheirShippedValuesWhenUnset) {
  const struct {
    const char* name;
    std::string shipped;
  } answers[] = {
      {"bank.loginOk", "Auftraggeber: Konto"},
      {"bank.booked", "\x9A" "berweisung ausgef\x81hrt"},  // CP850
      {"bank.refused", "Es wurde nichts gebucht."},
      {"bank.loginReasonRow", "23"},
      {"bank.refusalReasonRow", "5"},
  };
  {
    const auto store = open();
    for (const auto& answer : answers) EXPECT_EQ(valueOf(*store, answer.name), answer.shipped) << answer.name;
    EXPECT_NE(readFile(paths_.settingsFile).find("booked=\x9A" "berweisung ausgef\x81hrt\n"), std::string::npos);
    ASSERT_TRUE(store->set("bank.booked", "Auftrag angenommen").ok());
    ASSERT_TRUE(store->unset("bank.refusalReasonRow").ok());
  }
  const auto reopened = open();
  EXPECT_EQ(valueOf(*reopened, "bank.booked"), "Auftrag angenommen");
  EXPECT_EQ(valueOf(*reopened, "bank.refusalReasonRow"), "5");
  EXPECT_EQ(readFile(paths_.settingsFile).find("refusalReasonRow"), std::string::npos);

  std::string text = readFile(paths_.settingsFile);
  for (const char* key : {"loginOk=", "booked=", "refused=", "loginReasonRow="}) {
    const auto start = text.find(key);
    ASSERT_NE(start, std::string::npos) << key;
    text.erase(start, text.find('\n', start) + 1 - start);
  }
  std::ofstream(paths_.settingsFile, std::ios::binary | std::ios::trunc) << text;
  const auto older = open();
  ASSERT_TRUE(older);
  for (const auto& answer : answers) EXPECT_EQ(valueOf(*older, answer.name), answer.shipped) << answer.name;
}

TEST_F(StoreTest, ChangesSurviveReopeningAndKeepTheUsersLinesAndMode) {
  open();
  writeFile(paths_.settingsFile, "; meine Notiz\n" + readFile(paths_.settingsFile));
  ASSERT_EQ(::chmod(paths_.settingsFile.c_str(), 0640), 0);
  // A folder with an umlaut: UTF-8 on the host, CP850 in the store.
  const fs::path folder = temp_.path() / "M\xC3\xBCller";
  const std::string folderCp850 = temp_.path().native() + "/M\x81ller";
  fs::create_directory(folder);
  {
    const auto store = open();
    ASSERT_TRUE(store->set("loginAccount", "1234567890").ok());
    ASSERT_TRUE(store->set("drive.e", folderCp850).ok());
    ASSERT_TRUE(store->set("dial.2", "tcp:127.0.0.1:20000").ok());
    ASSERT_TRUE(store->setPin("confirmPin", "11111").ok());
    EXPECT_EQ(valueOf(*store, "loginAccount"), "1234567890");  // the object sees its own change
  }
  const auto store = open();
  EXPECT_EQ(valueOf(*store, "loginAccount"), "1234567890");
  std::optional<fs::path> directory;
  ASSERT_TRUE(store->drive('E', directory).ok());
  EXPECT_EQ(directory, folder);
  DialEntry entry;
  ASSERT_TRUE(store->dialEntry(2, entry).ok());
  EXPECT_EQ(entry.port, 20000);
  EXPECT_EQ(pinOf(*store, "confirmPin"), "11111");
  EXPECT_EQ(pinOf(*store, "loginPin"), "60817");

  const std::string text = readFile(paths_.settingsFile);
  EXPECT_TRUE(text.starts_with("; meine Notiz\n"));
  EXPECT_EQ(text.find("11111"), std::string::npos);
  EXPECT_NE(text.find("\nE=" + folderCp850 + "\n"), std::string::npos);
  EXPECT_EQ(modeOf(paths_.settingsFile), 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(paths_.directory), fs::directory_iterator()), 2)
      << "no temporary file left behind";
}

TEST_F(StoreTest, RefusedChangesLeaveTheFileAlone) {
  auto store = open();
  const std::string before = readFile(paths_.settingsFile);
  struct Case {
    const char* name;
    const char* value;
    Status::Code code;
  };
  const Case cases[] = {
      {"loginAcount", "1234", Status::Code::UnknownName},
      {"loginAccount", "12a4", Status::Code::InvalidValue},
      {"loginAccount", "", Status::Code::InvalidValue},
      {"confirmAccount", "12345678901", Status::Code::InvalidValue},
      {"loginPin", "12345", Status::Code::WrongKind},  // PINs only through setPin
      {"drive.E", "relative/dir", Status::Code::InvalidValue},
      {"drive.E", "/does/not/exist", Status::Code::InvalidValue},
      {"dial.2", "tcp:host", Status::Code::InvalidValue},
      {"dial.100", "builtin", Status::Code::UnknownName},
      {"profile.QMTBTX.QMTBASEDIR", "E:\\KAVREL\\\n[bank]", Status::Code::InvalidValue},
  };
  for (const Case& c : cases) {
    const Status status = store->set(c.name, c.value);
    EXPECT_EQ(status.code(), c.code) << c.name << " = " << c.value;
    EXPECT_FALSE(status.message().empty());
  }
  EXPECT_EQ(store->setPin("loginPin", "1234").code(), Status::Code::InvalidValue);
  EXPECT_EQ(store->setPin("loginAccount", "12345").code(), Status::Code::WrongKind);
  EXPECT_EQ(store->unset("loginAccount").code(), Status::Code::WrongKind);
  EXPECT_EQ(readFile(paths_.settingsFile), before);
  EXPECT_EQ(pinOf(*store, "loginPin"), "60817");
}

TEST_F(StoreTest, AFullDiskRefusesTheChangeAndKeepsTheStore) {
  auto store = open();
  const std::string before = readFile(paths_.settingsFile);
  Status value;
  Status pin;
  {
    const testing_support::FileSizeLimit fullDisk(16);
    value = store->set("dial.2", "tcp:127.0.0.1:2000");
    pin = store->setPin("loginPin", "12345");
  }

  for (const Status& status : {value, pin}) {
    EXPECT_EQ(status.code(), Status::Code::IoError);
    EXPECT_NE(status.message().find(paths_.settingsFile.string()), std::string::npos) << status.message();
  }
  EXPECT_EQ(readFile(paths_.settingsFile), before);
  EXPECT_EQ(pinOf(*open(), "loginPin"), "60817");
  EXPECT_EQ(std::distance(fs::directory_iterator(paths_.settingsFile.parent_path()), fs::directory_iterator()), 2)
      << "no temporary file is left";
}

// A disk that fails at one step of the crash-safe write: the change is
// refused naming the file, and the store, its PINs and its folder stay as
// they were. The first use, which creates the store, fails the same way.
settings::FileCalls failing(const char* step) {
  settings::FileCalls calls = settings::ScopedFileCalls::system();
  const std::string_view which = step;
  if (which == "write") calls.write = [](int, const void*, std::size_t) -> ssize_t { return errno = ENOSPC, -1; };
  if (which == "fsync") calls.fsync = [](int) { return errno = EIO, -1; };
  if (which == "rename") calls.rename = [](const char*, const char*) { return errno = EIO, -1; };
  if (which == "link") calls.link = [](const char*, const char*) { return errno = EIO, -1; };
  return calls;
}

class StoreOnAFailingDisk : public StoreTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::size_t filesInStoreFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(paths_.settingsFile.parent_path()),
                                                  fs::directory_iterator()));
  }
};

TEST_P(StoreOnAFailingDisk, RefusesTheChangeAndKeepsTheStore) {
  auto store = open();
  const std::string before = readFile(paths_.settingsFile);
  const std::size_t files = filesInStoreFolder();
  const settings::FileCalls calls = failing(GetParam());
  Status value;
  Status pin;
  {
    const settings::ScopedFileCalls disk(calls);
    value = store->set("dial.2", "tcp:127.0.0.1:2000");
    pin = store->setPin("loginPin", "12345");
  }
  const bool replaces = std::string_view(GetParam()) != "link";  // a change replaces, never links
  for (const Status& status : {value, pin}) {
    EXPECT_EQ(status.code(), replaces ? Status::Code::IoError : Status::Code::Ok) << status.message();
    if (replaces) {
      EXPECT_NE(status.message().find(paths_.settingsFile.string()), std::string::npos) << status.message();
    }
  }
  if (replaces) {
    EXPECT_EQ(readFile(paths_.settingsFile), before);
    EXPECT_EQ(pinOf(*open(), "loginPin"), "60817");
  }
  EXPECT_EQ(filesInStoreFolder(), files) << "no temporary file is left";
}

TEST_P(StoreOnAFailingDisk, TheFirstUseCreatesNoStore) {
  const std::string_view step = GetParam();
  const settings::FileCalls calls = failing(GetParam());
  Status status;
  {
    const settings::ScopedFileCalls disk(calls);
    status = openStatus();
  }
  if (step == "rename") {
    EXPECT_TRUE(status.ok()) << "the first store is linked into place, never renamed: " << status.message();
    return;
  }
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find(paths_.settingsFile.parent_path().string()), std::string::npos) << status.message();
  EXPECT_FALSE(fs::exists(paths_.settingsFile));
  for (const auto& entry : fs::directory_iterator(paths_.settingsFile.parent_path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".settings.ini")) << "left: " << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, StoreOnAFailingDisk, ::testing::Values("write", "fsync", "rename", "link"),
                         [](const auto& step) { return std::string(step.param); });

TEST_F(StoreTest, PinNeedsRoomForItsTerminator) {
  const auto store = open();
  std::array<char, 5> small{'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(store->pin("loginPin", small).code(), Status::Code::BufferTooSmall);
  EXPECT_EQ(std::string(small.data(), small.size()), "xxxxx");
  std::string ignored;
  EXPECT_EQ(store->value("loginPin", ignored).code(), Status::Code::WrongKind);
  EXPECT_EQ(store->pin("loginAccount", small).code(), Status::Code::WrongKind);
}

// Each broken store is reported with its file named, and nothing is rewritten.
TEST_F(StoreTest, BrokenStoresAreReportedNeverReplaced) {
  open();
  const std::string good = readFile(paths_.settingsFile);
  const std::string loginLine = sealedLine("loginPin");
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    return text.replace(text.find(from), from.size(), to);
  };
  struct Case {
    const char* what;
    std::string text;
    Status::Code atOpen;
    Status::Code atPin;  // when the store opens, what reading loginPin gives
  };
  const Case cases[] = {
      {"unparseable line", good + "this is no ini line\n", Status::Code::CorruptStore, {}},
      {"empty", "", Status::Code::CorruptStore, {}},
      {"cut short after a line", good.substr(0, good.find("confirm")), Status::Code::CorruptStore, {}},
      {"unknown entry", good + "[bank]\nloginAcount=1\n", Status::Code::CorruptStore, {}},
      {"invalid value", replaced("loginAccount=9999999", "loginAccount=99x"), Status::Code::CorruptStore, {}},
      {"PIN in clear", replaced(loginLine, "loginPin=60817"), Status::Code::CorruptStore, {}},
      {"ciphertext cut mid-Base64", replaced(loginLine, loginLine.substr(0, loginLine.size() - 1)),
       Status::Code::CorruptStore, {}},
      {"ciphertext cut by a block", replaced(loginLine, loginLine.substr(0, loginLine.size() - 4)),
       Status::Code::Ok, Status::Code::PinUndecryptable},
      {"ciphertext of the other PIN",
       replaced(loginLine, "loginPin=" + sealedLine("confirmPin").substr(std::string("confirmPin=").size())),
       Status::Code::Ok, Status::Code::PinUndecryptable},
  };
  for (const Case& c : cases) {
    writeFile(paths_.settingsFile, c.text);
    std::unique_ptr<Store> store;
    const Status status = Store::open(paths_, store);
    EXPECT_EQ(status.code(), c.atOpen) << c.what;
    if (status.ok()) {
      std::array<char, 16> buffer{};
      const Status pin = store->pin("loginPin", buffer);
      EXPECT_EQ(pin.code(), c.atPin) << c.what;
      EXPECT_NE(pin.message().find(paths_.settingsFile.native()), std::string::npos) << pin.message();
      // Other settings stay usable, and a change keeps the damaged entry for the user to see.
      EXPECT_TRUE(store->set("dial.2", "builtin").ok()) << c.what;
      EXPECT_NE(readFile(paths_.settingsFile).find(c.text.substr(c.text.find("loginPin="), 40)), std::string::npos);
    } else {
      EXPECT_NE(status.message().find(paths_.settingsFile.native()), std::string::npos) << status.message();
      // The message is UTF-8, as every module's: the file's own code set stays inside.
      EXPECT_NE(status.message().find("beschädigt"), std::string::npos) << status.message();
      EXPECT_EQ(readFile(paths_.settingsFile), c.text) << c.what;
    }
  }
}

// Whoever may change settings.ini may make its dial entries run any
// command: a file or folder that others may write or that belongs to
// another user is refused, and stays as it is.
TEST_F(StoreTest, FilesOthersMayChangeAreRefused) {
  open();
  const std::string good = readFile(paths_.settingsFile);
  struct Case {
    const char* what;
    fs::path path;
    mode_t mode;
    uid_t owner;  // 0: unchanged
    const char* reason;
  };
  const Case cases[] = {
      {"file writable by all", paths_.settingsFile, 0666, 0, "Schreibrecht (Rechte 0666)"},
      {"file writable by the group", paths_.settingsFile, 0620, 0, "Schreibrecht (Rechte 0620)"},
      {"folder writable by all", paths_.directory, 0777, 0, "Schreibrecht (Rechte 0777)"},
      {"folder writable by the group", paths_.directory, 0770, 0, "Schreibrecht (Rechte 0770)"},
      {"file of another user", paths_.settingsFile, 0600, 65534, "anderer Benutzer (Nummer 65534)"},
      {"folder of another user", paths_.directory, 0700, 65534, "anderer Benutzer (Nummer 65534)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != 0 && ::geteuid() != 0) continue;  // only root can give a file away
    const struct stat before = [&] {
      struct stat info {};
      ::stat(c.path.c_str(), &info);
      return info;
    }();
    ASSERT_EQ(::chmod(c.path.c_str(), c.mode), 0);
    if (c.owner != 0) {
      ASSERT_EQ(::chown(c.path.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    }
    const Status status = openStatus();
    EXPECT_EQ(status.code(), Status::Code::UnsafeFile);
    EXPECT_NE(status.message().find(c.path.native()), std::string::npos) << status.message();
    EXPECT_NE(status.message().find(c.reason), std::string::npos) << status.message();
    EXPECT_EQ(readFile(paths_.settingsFile), good);
    ASSERT_EQ(::chmod(c.path.c_str(), before.st_mode & 07777), 0);
    if (c.owner != 0) {
      ASSERT_EQ(::chown(c.path.c_str(), before.st_uid, static_cast<gid_t>(-1)), 0);
    }
  }
  EXPECT_TRUE(openStatus().ok()) << "readable again once mended";
  // Read-only to everyone but writable by nobody else is fine (as installed files are).
  ASSERT_EQ(::chmod(paths_.settingsFile.c_str(), 0444), 0);
  EXPECT_TRUE(openStatus().ok());
}

TEST_F(StoreTest, KeyFileProblemsAreReportedNeverReplaced) {
  open();
  const std::string key = readFile(paths_.keyFile);
  struct Case {
    const char* what;
    std::string contents;  // empty: the key file is removed
    unsigned mode;
    Status::Code atOpen;
  };
  std::string otherKey(32, '\0');
  randombytes_buf(otherKey.data(), otherKey.size());
  const Case cases[] = {
      {"too short", key.substr(0, 31), 0600, Status::Code::KeyFileInvalid},
      {"too long", key + "x", 0600, Status::Code::KeyFileInvalid},
      {"readable by the group", key, 0640, Status::Code::KeyFileInvalid},
      {"writable by others", key, 0602, Status::Code::KeyFileInvalid},
      {"missing", "", 0600, Status::Code::KeyFileInvalid},
      {"another key", otherKey, 0600, Status::Code::Ok},
  };
  for (const Case& c : cases) {
    fs::remove(paths_.keyFile);
    if (!c.contents.empty()) {
      writeFile(paths_.keyFile, c.contents);
      ASSERT_EQ(::chmod(paths_.keyFile.c_str(), c.mode), 0);
    }
    std::unique_ptr<Store> store;
    const Status status = Store::open(paths_, store);
    EXPECT_EQ(status.code(), c.atOpen) << c.what;
    if (status.ok()) {
      std::array<char, 16> buffer{};
      EXPECT_EQ(store->pin("confirmPin", buffer).code(), Status::Code::PinUndecryptable) << c.what;
    } else {
      EXPECT_NE(status.message().find(paths_.keyFile.native()), std::string::npos) << status.message();
    }
    EXPECT_EQ(readFile(paths_.keyFile), c.contents) << c.what;
    if (!c.contents.empty()) {
      EXPECT_EQ(modeOf(paths_.keyFile), c.mode) << c.what;
    }
  }
}

TEST_F(StoreTest, BrokenDefaultsCreateNoStore) {
  const fs::path defaults = temp_.path() / "defaults.ini";
  const std::string shipped = readFile(shippedDefaults());
  struct Case {
    const char* what;
    std::string text;  // empty: no defaults file
  };
  const Case cases[] = {
      {"missing", ""},
      {"PIN of four digits", std::string(shipped).replace(shipped.find("60817"), 5, "6081")},
      {"confirmPin left out", std::string(shipped).erase(shipped.find("confirmPin"), 17)},
      {"not an INI file", "hello\n"},
  };
  paths_.defaultsFile = defaults;
  for (const Case& c : cases) {
    fs::remove(defaults);
    if (!c.text.empty()) writeFile(defaults, c.text);
    const Status status = openStatus();
    EXPECT_EQ(status.code(), Status::Code::DefaultsInvalid) << c.what;
    EXPECT_NE(status.message().find(defaults.native()), std::string::npos) << status.message();
    EXPECT_FALSE(fs::exists(paths_.settingsFile)) << c.what;
  }
}

TEST_F(StoreTest, SimultaneousFirstUseSeedsOnce) {
  std::vector<std::thread> threads;
  std::array<std::string, 6> pins;
  for (std::size_t i = 0; i < pins.size(); ++i) {
    threads.emplace_back([&, i] {
      std::unique_ptr<Store> store;
      if (Store::open(paths_, store).ok()) {
        std::array<char, 16> buffer{};
        if (store->pin("loginPin", buffer).ok()) pins[i] = buffer.data();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& pin : pins) EXPECT_EQ(pin, "60817");
}

TEST_F(StoreTest, ChangesFromTwoStoresAreBothKept) {
  const auto first = open();
  const auto second = open();
  ASSERT_TRUE(first->set("dial.2", "tcp:localhost:1").ok());
  ASSERT_TRUE(second->set("dial.3", "tcp:localhost:2").ok());  // reads the file again before writing
  const auto third = open();
  EXPECT_EQ(valueOf(*third, "dial.2"), "tcp:localhost:1");
  EXPECT_EQ(valueOf(*third, "dial.3"), "tcp:localhost:2");
}

}  // namespace
