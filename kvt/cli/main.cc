// kvt: the decoder library from a shell. Opens the decoder, dials, plays key
// sequences as the programs do, and prints or saves the page they lead to.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cp850/cp850.h"
#include "decoder/kvt_extensions.h"
#include "decoder/kvtapi.h"
#include "decoder/return_codes.h"
#include "kvt/cli/command.h"
#include "kvt/cli/wait_notice.h"
#include "options/program_answer.h"

namespace {

using kvt::cli::Command;
using kvt::cli::Step;
using kvt::cli::WaitNotice;

// Exit codes: one per stage, so that scripts can tell where it failed.
enum ExitCode : int {
  kOk = 0,
  kNotOpened = 1,      // the decoder could not be opened
  kUsage = 2,          // options::kUsageExit
  kNoConnection = 3,   // dialling failed
  kTypingFailed = 4,   // a key or a wait failed (time-out, line lost)
  kPageFailed = 5,     // the page could not be read or its picture saved
  kOutputFailed = 6,   // standard output could not be written
  kTextMissing = 7,    // the final page does not show an --expect text
};

void complain(const std::string& text) { std::fprintf(stderr, "kvt: %s\n", text.c_str()); }

// The library's text for a code, for a UTF-8 terminal.
std::string libraryText(KvtCode code) {
  char text[256] = {};
  KvtGetErrorString(code, text, sizeof text);
  return cp850::toUtf8(text);
}

bool write(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

class Session {
 public:
  explicit Session(const Command& command) : command_(command) {}
  ~Session() {
    if (connected_) KvtDisconnect();
    if (opened_) {
      KvtTerminate();
      KvtClose();
    }
    KvtTerminateDLL();
  }

  int run() {
    // The decoder program draws the pictures; the library starts it with
    // what these ask for.
    if (command_.rawGrid) ::setenv("KVT_PAGE_PICTURE", "grid", 1);
    if (command_.headless) ::setenv("KVT_DECODER_WINDOW", "off", 1);
    if (!check("KvtInitializeDLL", KvtInitializeDLL()) || !check("KvtOpen", KvtOpen(command_.decoder.c_str(), "kvt", 0))) {
      return kNotOpened;
    }
    opened_ = true;
    KvtCode dialled = 0;
    {
      const WaitNotice notice("wählt an");
      dialled = command_.host.empty() ? KvtConnect(command_.entry) : KvtConnectHost(command_.host.c_str());
    }
    if (!check(command_.host.empty() ? "KvtConnect" : "KvtConnectHost", dialled)) return kNoConnection;
    connected_ = true;
    for (const Step& step : command_.steps) {
      if (!play(step)) return kTypingFailed;
    }
    return output();
  }

 private:
  bool check(const char* operation, KvtCode code) {
    if (code == 0) return true;
    complain(std::string(operation) + ": " + libraryText(code) + " (Code " + std::to_string(code) + ")");
    return false;
  }

  bool play(const Step& step) {
    char text[3] = {};
    switch (step.kind) {
      case Step::Kind::Wait: {
        KvtCode waited = 0;
        {
          const WaitNotice notice("wartet auf die Seite");
          waited = KvtWaitDCT(command_.waitSeconds);
        }
        return check("KvtWaitDCT", waited);
      }
      case Step::Kind::Start: text[0] = '\\'; text[1] = '*'; break;
      case Step::Kind::Send: text[0] = '\\'; text[1] = '#'; break;
      case Step::Kind::Character: text[0] = static_cast<char>(step.character); break;
    }
    return check("KvtWriteText", KvtWriteText(text));
  }

  int output() {
    if (command_.text) {
      char page[1024] = {};
      if (!check("KvtReadText", KvtReadText(0, 0, 39, 23, page, sizeof page))) return kPageFailed;
      if (!write((command_.cp850 ? std::string(page) : cp850::toUtf8(page)) + "\n")) return outputFailed();
    }
    if (command_.ansi) {
      std::vector<char> page(64 * 1024);
      unsigned int needed = 0;
      KvtCode code = KvtReadPageAnsi(page.data(), static_cast<unsigned int>(page.size()), &needed);
      if (code != 0 && needed > page.size()) {
        page.resize(needed);
        code = KvtReadPageAnsi(page.data(), static_cast<unsigned int>(page.size()), &needed);
      }
      if (!check("KvtReadPageAnsi", code)) return kPageFailed;
      if (!write(std::string(page.data()) + "\n")) return outputFailed();
    }
    if (!command_.picture.empty() && !check("KvtSavePagePicture", KvtSavePagePicture(command_.picture.c_str()))) {
      return kPageFailed;
    }
    if (std::fflush(stdout) != 0) return outputFailed();
    return checkExpected();
  }

  // Every missing text is named, not only the first.
  int checkExpected() {
    int result = kOk;
    for (const std::string& text : command_.expected) {
      const KvtCode code = KvtFindText(text.c_str(), nullptr, nullptr);
      if (code == decoder::toCode(decoder::ReturnCode::TextNotFound)) {
        check("KvtFindText", code);
        result = kTextMissing;
      } else if (!check("KvtFindText", code)) {
        return kPageFailed;
      }
    }
    return result;
  }

  static int outputFailed() {
    complain("Ausgabe fehlgeschlagen / output failed");
    return kOutputFailed;
  }

  const Command& command_;
  bool opened_ = false;
  bool connected_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto command = kvt::cli::parseCommand(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!command) return options::usageError("kvt", error);
  if (command->help || command->version) {
    options::Arguments asked;
    asked.outcome = command->help ? options::Arguments::Outcome::Help : options::Arguments::Outcome::Version;
    return *options::answer(kvt::cli::program(), asked);
  }
  Session session(*command);
  return session.run();
}
