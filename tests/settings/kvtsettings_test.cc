// kvtsettings as the user runs it: the real binary, a scratch XDG config
// directory, standard input from a pipe or a terminal.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "settings/store.h"
#include "tests/settings/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using settings::testing::modeOf;
using settings::testing::readFile;
using settings::testing::TempDir;
using settings::testing::writeFile;

constexpr uid_t kNobody = 65534;

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

struct Invocation {
  std::vector<std::string> args;
  std::string input;
  std::vector<std::string> environment;  // NAME=VALUE, replacing the test's own
  bool unprivileged = false;             // run as nobody when the test runs as root
  bool onTerminal = false;               // stdin/stdout/stderr on a pseudo terminal
  bool outputToFullDisk = false;         // stdout is /dev/full
  std::vector<std::string> typedAfterPrompts;  // onTerminal: one line per "PIN" prompt
};

// argv and envp are built before fork, so the child only calls what is safe there.
struct ExecImage {
  std::vector<std::string> strings;
  std::vector<char*> argv;
  std::vector<char*> envp;

  explicit ExecImage(const Invocation& call) {
    strings.push_back(KVTSETTINGS_PATH);
    for (const std::string& arg : call.args) strings.push_back(arg);
    const std::size_t argc = strings.size();
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view name(*entry, std::strcspn(*entry, "="));
      bool replaced = name == "KVT_DEFAULTS" || name == "XDG_CONFIG_HOME";
      for (const std::string& own : call.environment) replaced = replaced || own.starts_with(std::string(name) + "=");
      if (!replaced) strings.emplace_back(*entry);
    }
    for (const std::string& own : call.environment) strings.push_back(own);
    for (std::size_t i = 0; i < strings.size(); ++i) (i < argc ? argv : envp).push_back(strings[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
  }
};

[[noreturn]] void becomeChild(const Invocation& call, ExecImage& image) {
  if (call.unprivileged && ::geteuid() == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
  }
  ::execve(image.argv[0], image.argv.data(), image.envp.data());
  ::_exit(127);
}

// Reads what the descriptors deliver until all have ended, at most 20 s.
void drain(std::vector<std::pair<int, std::string*>> sources, pid_t child,
           const std::function<void(const std::string&)>& onOutput = {}) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!sources.empty()) {
    std::vector<pollfd> polls;
    for (const auto& source : sources) polls.push_back({source.first, POLLIN, 0});
    if (::poll(polls.data(), polls.size(), 200) < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ADD_FAILURE() << "kvtsettings did not finish";
      break;
    }
    for (std::size_t i = polls.size(); i-- > 0;) {
      if (polls[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(polls[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sources[i].second->append(buffer, static_cast<std::size_t>(got));
        if (onOutput) onOutput(*sources[i].second);
      } else if (got == 0 || errno != EINTR) {
        ::close(polls[i].fd);
        sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

int waitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Result runPiped(const Invocation& call) {
  ExecImage image(call);
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    if (call.outputToFullDisk) {
      const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      if (full < 0 || ::dup2(full, STDOUT_FILENO) < 0) ::_exit(125);
    }
    becomeChild(call, image);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (!call.input.empty()) {
    [[maybe_unused]] const ssize_t written = ::write(in[1], call.input.data(), call.input.size());
  }
  ::close(in[1]);
  Result result;
  drain({{out[0], &result.out}, {err[0], &result.err}}, child);
  result.exitCode = waitFor(child);
  return result;
}

// Types each line once the next PIN prompt has shown; all output lands in out.
Result runOnTerminal(const Invocation& call) {
  ExecImage image(call);
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return {};
  const std::string slaveName = ::ptsname(master);
  if (call.unprivileged && ::geteuid() == 0) ::chown(slaveName.c_str(), kNobody, kNobody);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int slave = ::open(slaveName.c_str(), O_RDWR);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    becomeChild(call, image);
  }
  Result result;
  std::size_t typed = 0;
  std::size_t promptsSeen = 0;
  drain({{master, &result.out}}, child, [&](const std::string& output) {
    std::size_t prompts = 0;
    for (std::size_t at = output.find("PIN"); at != std::string::npos; at = output.find("PIN", at + 1)) ++prompts;
    promptsSeen = prompts;
    while (typed < call.typedAfterPrompts.size() && typed < promptsSeen) {
      const std::string line = call.typedAfterPrompts[typed++] + "\n";
      [[maybe_unused]] const ssize_t written = ::write(master, line.data(), line.size());
    }
  });
  result.exitCode = waitFor(child);
  return result;
}

Result run(const Invocation& call) { return call.onTerminal ? runOnTerminal(call) : runPiped(call); }

bool canRunUnprivileged() {
  if (::geteuid() != 0) return true;
  Invocation probe;
  probe.args = {"--help"};
  probe.unprivileged = true;
  return runPiped(probe).exitCode == 0;
}

class KvtsettingsTest : public ::testing::Test {
 protected:
  Result kvtsettings(std::vector<std::string> args, std::string input = "", bool unprivileged = false) {
    Invocation call = invocation(std::move(args));
    call.input = std::move(input);
    call.unprivileged = unprivileged;
    return run(call);
  }

  Invocation invocation(std::vector<std::string> args) const {
    Invocation call;
    call.args = std::move(args);
    call.environment = {"XDG_CONFIG_HOME=" + config_.native()};
    return call;
  }

  // Hands the scratch tree to the user the unprivileged runs use.
  void giveToNobody() {
    if (::geteuid() != 0) return;
    ASSERT_EQ(::chown(temp_.path().c_str(), kNobody, kNobody), 0);
    fs::create_directory(config_);
    ASSERT_EQ(::chown(config_.c_str(), kNobody, kNobody), 0);
  }

  std::string storedPin(const char* name) {
    std::unique_ptr<settings::Store> store;
    const auto status = settings::Store::open(
        settings::StorePaths::inDirectory(store_, fs::path(KVTSETTINGS_PATH).parent_path() / "../share/kvtdemo/defaults.ini"),
        store);
    EXPECT_TRUE(status.ok()) << status.message();
    if (!store) return {};
    std::array<char, 16> pin{};
    EXPECT_TRUE(store->pin(name, pin).ok());
    return pin.data();
  }

  TempDir temp_;
  fs::path config_ = temp_.path() / "config";
  fs::path store_ = config_ / "kvtdemo";
  fs::path settingsFile_ = store_ / "settings.ini";
};

constexpr const char* kShippedListing =
    "loginAccount=9999999\n"
    "loginPin=*****\n"
    "confirmAccount=507293\n"
    "confirmPin=*****\n"
    "bank.loginOk=Auftraggeber: Konto\n"
    "bank.booked=\xC3\x9C" "berweisung ausgef\xC3\xBC" "hrt\n"
    "bank.refused=Es wurde nichts gebucht.\n"
    "bank.loginReasonRow=23\n"
    "bank.refusalReasonRow=5\n"
    "dial.1=builtin\n"
    "profile.QMTBTX.QMTBASEDIR=E:\\KAVREL\\\n";

// A report that cannot be written is a failure, not a silent success.
TEST_F(KvtsettingsTest, OutputThatCannotBeWrittenFails) {
  for (const char* command : {"show", "--help"}) {
    Invocation call = invocation({command});
    call.outputToFullDisk = true;
    const Result result = run(call);
    EXPECT_EQ(result.exitCode, 1) << command;
    EXPECT_NE(result.err.find("Die Ausgabe ließ sich nicht schreiben."), std::string::npos) << result.err;
  }
}

TEST_F(KvtsettingsTest, FirstShowSeedsTheStoreAndMasksThePins) {
  const Result result = kvtsettings({"show"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, kShippedListing);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(modeOf(store_), 0700u);
  EXPECT_EQ(modeOf(store_ / "secret.key"), 0600u);
  for (const fs::path& file : {settingsFile_, store_ / "secret.key"}) {
    EXPECT_EQ(readFile(file).find("60817"), std::string::npos) << file;
    EXPECT_EQ(readFile(file).find("30472"), std::string::npos) << file;
  }
  EXPECT_EQ(storedPin("loginPin"), "60817");
}

TEST_F(KvtsettingsTest, SetShowAndUnsetRoundTrip) {
  const fs::path decoderDir = temp_.path() / "decoder";
  fs::create_directory(decoderDir);
  EXPECT_EQ(kvtsettings({"set", "loginAccount", "1234567"}).out, "Gespeichert: loginAccount=1234567\n");
  EXPECT_EQ(kvtsettings({"set", "drive.e", decoderDir.native()}).exitCode, 0);
  EXPECT_EQ(kvtsettings({"set", "dial.2", "tcp:[::1]:20000;sync=dct"}).exitCode, 0);
  // UTF-8 on the command line, CP850 in the file, UTF-8 again when shown.
  EXPECT_EQ(kvtsettings({"set", "profile.QMTBTX.QMTBASEDIR", "D:\\\xC3\x84NDERUNG\\"}).exitCode, 0);
  EXPECT_NE(readFile(settingsFile_).find("QMTBASEDIR=D:\\\x8ENDERUNG\\\n"), std::string::npos);
  EXPECT_EQ(kvtsettings({"unset", "dial.1"}).out, "Entfernt: dial.1\n");
  EXPECT_EQ(kvtsettings({"set", "decoder.window", "off"}).out, "Gespeichert: decoder.window=off\n");
  EXPECT_NE(readFile(settingsFile_).find("[decoder]\nwindow=off\n"), std::string::npos);

  const Result shown = kvtsettings({"show"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "loginAccount=1234567\n"
            "loginPin=*****\n"
            "confirmAccount=507293\n"
            "confirmPin=*****\n"
            "bank.loginOk=Auftraggeber: Konto\n"
            "bank.booked=\xC3\x9C" "berweisung ausgef\xC3\xBC" "hrt\n"
            "bank.refused=Es wurde nichts gebucht.\n"
            "bank.loginReasonRow=23\n"
            "bank.refusalReasonRow=5\n"
            "drive.E=" + decoderDir.native() + "\n"
            "dial.1=builtin\n"
            "dial.2=tcp:[::1]:20000;sync=dct\n"
            "decoder.window=off\n"
            "profile.QMTBTX.QMTBASEDIR=D:\\\xC3\x84NDERUNG\\\n");
}

TEST_F(KvtsettingsTest, RefusalsNameTheProblemAndChangeNothing) {
  ASSERT_EQ(kvtsettings({"show"}).exitCode, 0);
  const std::string before = readFile(settingsFile_);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  };
  const Case cases[] = {
      {{}, 2, "Es fehlt ein Befehl"},
      {{"frobnicate"}, 2, "Unbekannter Befehl \"frobnicate\""},
      {{"set", "loginAccount"}, 2, "Falsche Zahl von Argumenten"},
      {{"show", "all"}, 2, "Falsche Zahl von Argumenten"},
      {{"set", "loginAcount", "1"}, 3, "Unbekannte Einstellung \"loginAcount\""},
      {{"set", "loginAccount", "12a4"}, 3, "nur Ziffern"},
      {{"set", "confirmAccount", "12345678901"}, 3, "1 bis 10 Stellen"},
      {{"set", "loginPin", "12345"}, 3, "kvtsettings set-pin loginPin"},
      {{"set", "drive.E", "/no/such/folder"}, 3, "kein vorhandenes Verzeichnis"},
      {{"set", "dial.2", "modem:0815"}, 3, "tcp:RECHNER:PORT"},
      {{"set", "profile.QMTBTX.QMTBASEDIR", "\xE2\x82\xAC"}, 3, "Codepage 850"},
      {{"set-pin", "loginAccount"}, 3, "keine PIN"},
      {{"set", "decoder.window", "nein"}, 3, "on oder off"},
      {{"set", "decoder.colour", "on"}, 3, "Unbekannte Einstellung"},
      {{"unset", "confirmAccount"}, 3, "nicht entfernt"},
  };
  for (const Case& c : cases) {
    const Result result = kvtsettings(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(readFile(settingsFile_), before);
}

TEST_F(KvtsettingsTest, SetPinTakesTwoLinesFromAPipe) {
  Result result = kvtsettings({"set-pin", "confirmPin"}, "24680\n24680\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Gespeichert: confirmPin (verschlüsselt)\n");
  EXPECT_EQ(result.err, "");  // no prompts on a pipe
  EXPECT_EQ(storedPin("confirmPin"), "24680");
  EXPECT_EQ(readFile(settingsFile_).find("24680"), std::string::npos);

  result = kvtsettings({"set-pin", "loginPin"}, "13579\r\n13579\r\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(storedPin("loginPin"), "13579");
}

TEST_F(KvtsettingsTest, SetPinRefusalsKeepTheOldPin) {
  ASSERT_EQ(kvtsettings({"show"}).exitCode, 0);
  const std::string before = readFile(settingsFile_);
  struct Case {
    std::string input;
    int exitCode;
    const char* says;
  };
  const Case cases[] = {
      {"24680\n13579\n", 4, "stimmen nicht"},
      {"24680\n", 4, "endete"},
      {"", 4, "endete"},
      {"2468\n2468\n", 3, "genau 5 Ziffern"},
      {"24a80\n24a80\n", 3, "genau 5 Ziffern"},
      {std::string(100, '7') + "\n" + std::string(100, '7') + "\n", 3, "zu lang"},
  };
  for (const Case& c : cases) {
    const Result result = kvtsettings({"set-pin", "loginPin"}, c.input);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ((result.out + result.err).find("2468"), std::string::npos) << "a PIN was shown";
  }
  EXPECT_EQ(readFile(settingsFile_), before);
  EXPECT_EQ(storedPin("loginPin"), "60817");
}

TEST_F(KvtsettingsTest, SetPinOnATerminalDoesNotEchoTheDigits) {
  Invocation call = invocation({"set-pin", "loginPin"});
  call.onTerminal = true;
  call.typedAfterPrompts = {"86420", "86420"};
  const Result result = run(call);
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_NE(result.out.find("Neue PIN f\xC3\xBCr loginPin: "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("PIN wiederholen: "), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("86420"), std::string::npos) << result.out;
  EXPECT_EQ(storedPin("loginPin"), "86420");
}

TEST_F(KvtsettingsTest, BrokenStoresGiveExitCode1AndStayAsTheyAre) {
  ASSERT_EQ(kvtsettings({"show"}).exitCode, 0);
  const std::string good = readFile(settingsFile_);
  const std::string key = readFile(store_ / "secret.key");

  writeFile(settingsFile_, good + "Zeile ohne Gleichheitszeichen\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"show"}, {"set", "loginAccount", "1"}}) {
    const Result result = kvtsettings(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(settingsFile_.native()), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("besch\xC3\xA4" "digt"), std::string::npos) << result.err;
  }
  EXPECT_EQ(readFile(settingsFile_), good + "Zeile ohne Gleichheitszeichen\n");
  writeFile(settingsFile_, good);

  writeFile(store_ / "secret.key", key.substr(0, 16));
  Result result = kvtsettings({"show"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("16 Bytes statt 32"), std::string::npos) << result.err;
  EXPECT_EQ(readFile(store_ / "secret.key"), key.substr(0, 16));

  std::string otherKey = key;
  otherKey[0] = static_cast<char>(otherKey[0] ^ 1);
  writeFile(store_ / "secret.key", otherKey);
  result = kvtsettings({"show"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find("loginPin=(nicht lesbar)\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("loginAccount=9999999\n"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("nicht entschl\xC3\xBCsseln"), std::string::npos) << result.err;
  EXPECT_EQ(readFile(settingsFile_), good);
}

TEST_F(KvtsettingsTest, MissingDefaultsCreateNothing) {
  Invocation call = invocation({"show"});
  call.environment.push_back("KVT_DEFAULTS=/no/such/defaults.ini");
  const Result result = run(call);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("/no/such/defaults.ini"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(settingsFile_));
}

TEST_F(KvtsettingsTest, FilesAndFoldersWithoutPermissionGiveClearErrors) {
  if (!canRunUnprivileged()) GTEST_SKIP() << "cannot run kvtsettings as an unprivileged user here";
  giveToNobody();
  ASSERT_EQ(kvtsettings({"show"}, "", true).exitCode, 0);
  const std::string good = readFile(settingsFile_);

  ASSERT_EQ(::chmod(settingsFile_.c_str(), 0), 0);
  Result result = kvtsettings({"show"}, "", true);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find(settingsFile_.native() + " kann nicht gelesen werden: keine Berechtigung"),
            std::string::npos)
      << result.err;
  ASSERT_EQ(::chmod(settingsFile_.c_str(), 0600), 0);

  ASSERT_EQ(::chmod(store_.c_str(), 0500), 0);
  result = kvtsettings({"set", "loginAccount", "1"}, "", true);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find(settingsFile_.native() + " kann nicht geschrieben werden"), std::string::npos)
      << result.err;
  EXPECT_EQ(readFile(settingsFile_), good);
  EXPECT_EQ(std::distance(fs::directory_iterator(store_), fs::directory_iterator()), 2);

  // First use below a folder that cannot take the store.
  fs::remove(settingsFile_);
  result = kvtsettings({"show"}, "", true);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find(settingsFile_.native()), std::string::npos) << result.err;
  ASSERT_EQ(::chmod(store_.c_str(), 0700), 0);
  fs::remove_all(store_);
  ASSERT_EQ(::chmod(config_.c_str(), 0500), 0);
  result = kvtsettings({"show"}, "", true);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find(store_.native() + " kann nicht angelegt werden"), std::string::npos) << result.err;
}

TEST_F(KvtsettingsTest, HelpListsCommandsAndExitCodes) {
  const Result result = kvtsettings({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  for (const char* part : {"show", "set NAME WERT", "set-pin NAME", "unset NAME", "R\xC3\xBC" "ckgabewerte",
                           "0  erledigt", "1  Einstellungen", "2  Aufruf fehlerhaft", "3  Name oder Wert",
                           "4  PIN-Eingabe"}) {
    EXPECT_NE(result.out.find(part), std::string::npos) << part;
  }
  EXPECT_FALSE(fs::exists(config_)) << "help touches no files";
}

}  // namespace
