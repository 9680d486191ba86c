#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "cp850/cp850.h"
#include "cp850/literal.h"
#include "decoder/checked_key_sequence.h"
#include "decoder/kvtapi.h"
#include "os2/dos.h"
#include "os2/message_queue.h"
#include "os2/messages.h"
#include "settings/store.h"
#include "transfer/app_state.h"
#include "transfer/online/bank_answers.h"
#include "transfer/online/busy_workers.h"
#include "transfer/online/login_settings.h"
#include "transfer/online/protocol_file.h"
#include "transfer/online/status_line.h"
#include "transfer/online/workers.h"
#include "transfer/res/ids.h"
#include "transfer/transfer_list.h"
#include "transfer/transfer_queue.h"
#include "transfer/transfer_record.h"
#include "transfer/warning_beep.h"
#include "transfer/workspace.h"

namespace uebpm {

namespace {

using namespace cp850::literals;

constexpr const char* kProtocolError = "Fehler beim Speichern der Protokoll-Daten";

// Types the keys of a run until the first one that does not reach the
// service; after that nothing more is typed.
class Typist {
 public:
  void keys(const char* sequence) {
    if (failure_ == 0) failure_ = decoder::sendKeySequenceChecked(sequence);
  }
  void field(const char* text) {
    if (failure_ == 0) failure_ = decoder::typeFieldTextChecked(text);
  }
  bool failed() const { return failure_ != 0; }

 private:
  KvtCode failure_ = 0;
};

// One run of sendWorker. A transfer counts as sent only when the bank's page
// says it was booked: a refused one goes back to the end of the queue, and
// one whose answer is unknown (or whose line was lost) is reported as not
// confirmed and never sent again by itself. A run sends only the blocks that
// were queued when it started; every block not yet taken stays queued.
class SendRun {
 public:
  explicit SendRun(HWND window) : window_(window) {}

  void run();
  // After a fault: the run ends as after a lost line.
  void endBroken();
  // The Express run's hang-up, after every end.
  void finish();

 private:
  bool logIn();
  void takeLine(bool header);
  void sendTransfer();
  void typeTransfer();
  void putBack();
  void writeProtocol();
  void closeProtocol();
  void end();
  void postEndLine();

  const HWND window_;
  Typist typist_;
  LoginSettings login_;
  BankAnswers answers_;
  bool protocolOpen_ = false;
  bool protocolErrorShown_ = false;
  int transferNumber_ = 0;  // of the block being taken or typed, from 1
  int linesTaken_ = 0;      // of that block, until its transfer is through
  std::optional<QueuedTransfer> taking_;  // that transfer as it stood
  bool ending_ = false;
};

void SendRun::run() {
  WinPostMsg(appState.hwndStatusLog, LM_DELETEALL, nullptr, nullptr);
  DosSleep(100);
  postStatusLine(appState.autoSend != 0 ? "* Start Express-Senden *" : "* Beginn Überweisung-Senden *"_cp850);
  protocolOpen_ = openProtocolFile();
  if (!protocolOpen_) {
    warningBeep();
    postStatusLine(kProtocolError);
    protocolErrorShown_ = true;
  }

  // Without its settings the run would type wrong data into the bank's pages
  // or could not tell what the bank answered.
  std::unique_ptr<settings::Store> store;
  settings::Status read = settings::Store::open(store);
  if (read.ok()) read = login_.read(*store);
  if (read.ok()) read = answers_.read(*store);
  if (!read.ok()) {
    postStatusLine(cp850::fromUtf8Lossy(read.message()).c_str());
    endBroken();
    return;
  }
  if (!logIn()) return;

  const std::int32_t queued = appState.transferCount;
  for (int i = 0; i < queued; ++i) {
    transferNumber_ = i + 1;
    takeLine(true);
    sendTransfer();
    if (typist_.failed()) {
      endBroken();
      return;
    }
    switch (answers_.transferOutcome()) {
      case BankAnswers::Outcome::Booked:
        writeProtocol();
        break;
      case BankAnswers::Outcome::Refused:
        postStatusLine(fmt::format(fmt::runtime("* Überweisung {} abgelehnt: {} *"_cp850), transferNumber_,
                                   answers_.transferRefusalReason())
                           .c_str());
        putBack();
        break;
      case BankAnswers::Outcome::Unknown:
        // It may have been booked: protocolled, and not queued again.
        writeProtocol();
        linesTaken_ = 0;
        postStatusLine(
            fmt::format(fmt::runtime("* Überweisung {} nicht bestätigt: Antwort der Bank unbekannt *"_cp850),
                        transferNumber_)
                .c_str());
        typist_.keys("*9#");
        end();
        return;
    }
    linesTaken_ = 0;
    if (i + 1 < queued) {
      typist_.keys("#^");
      if (typist_.failed()) {
        endBroken();
        return;
      }
    } else {
      // A failure here loses nothing: every transfer is through.
      typist_.keys("9^");
    }
  }
  typist_.keys("*9#");
  end();
}

// The login's last piece is typed in two parts, so that the page after the
// PIN can be checked before the account menu is chosen.
bool SendRun::logIn() {
  typist_.keys("*38900#^11^43^#^");
  typist_.field(login_.account());
  typist_.field(login_.pin());
  typist_.keys("^");
  if (typist_.failed()) {
    endBroken();
    return false;
  }
  if (!answers_.loggedIn()) {
    const std::string reason = answers_.loginRefusalReason();
    typist_.keys("*9#");
    postStatusLine(fmt::format(fmt::runtime("* Anmeldung abgelehnt: {} *"), reason).c_str());
    end();
    return false;
  }
  typist_.keys("3^1^#^");
  if (typist_.failed()) {
    endBroken();
    return false;
  }
  return true;
}

// Read into the line buffer (waiting for it), show, delete; the pauses pace
// the window.
void SendRun::takeLine(bool header) {
  WinSendMsg(appState.hwndTransferList, LM_QUERYITEMTEXT, MPFROMITEMINDEX(0, sizeof workspace.lineBuffer),
             MPFROMP(workspace.lineBuffer));
  DosSleep(100);
  if (header) {
    // The line just read is this transfer's header: nothing else changes the
    // queue while a run has it.
    taking_ = transferQueue.first();
    postStatusLine(workspace.lineBuffer);
  } else {
    WinPostMsg(appState.hwndStatusLog, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
               MPFROMP(workspace.lineBuffer));
    DosSleep(100);
  }
  WinPostMsg(appState.hwndTransferList, LM_DELETEITEM, MPFROMITEMINDEX(0), nullptr);
  ++linesTaken_;
  DosSleep(100);
}

void SendRun::sendTransfer() {
  for (int k = 0; k < kFieldCount; ++k) {
    takeLine(false);
    storeField(k);
  }
  typeTransfer();
}

void SendRun::typeTransfer() {
  const TransferRecord& record = workspace.record;
  typist_.field(record.account);
  typist_.keys("#^");
  typist_.field(record.name);
  typist_.keys("#^");
  typist_.field(record.amountDM);
  typist_.keys("#^");
  if (std::strlen(record.amountPf) == 1) typist_.keys("0");
  typist_.field(record.amountPf);
  typist_.keys("^");
  typist_.field(record.purpose1);
  typist_.keys("#^");
  typist_.field(record.purpose2);
  typist_.keys("#^#^");
  typist_.keys("#^");
  typist_.field(login_.account());
  typist_.keys("^");
  typist_.field(login_.pin());
  typist_.keys("^#^");
}

// The refused transfer goes back unchanged, behind every block that this run
// has still to send, so that the run does not send it again.
void SendRun::putBack() {
  if (taking_) transferQueue.putBack(*taking_);
}

void SendRun::writeProtocol() {
  if (!protocolOpen_) return;
  const bool wasGood = !workspace.file.fail();
  writeProtocolBlock();
  // A full disk or a lost mount: said once, the rest of the run is sent all
  // the same.
  if (wasGood && workspace.file.fail() && !protocolErrorShown_) {
    protocolErrorShown_ = true;
    postStatusLine(kProtocolError);
  }
}

void SendRun::closeProtocol() {
  if (!protocolOpen_) return;
  protocolOpen_ = false;
  closeProtocolFile();
}

void SendRun::postEndLine() {
  postStatusLine(appState.autoSend != 0 ? "* Stop Express-Senden *" : "* Überweisung ist beendet *"_cp850);
}

// Every end of a run: the count follows what the list holds, refused and
// untaken blocks included.
void SendRun::end() {
  ending_ = true;
  const ULONG lines = LONGFROMMR(WinSendMsg(appState.hwndTransferList, LM_QUERYITEMCOUNT, nullptr, nullptr));
  const auto remaining = static_cast<std::int32_t>(lines / kLinesPerTransfer);
  appState.transferCount = remaining;
  closeProtocol();
  if (remaining > 0) {
    postStatusLine(fmt::format(fmt::runtime("* {} Überweisung(en) bleiben in der Liste *"_cp850), remaining).c_str());
  }
  postEndLine();
}

void SendRun::endBroken() {
  if (ending_) {
    closeProtocol();
    return;
  }
  ending_ = true;
  if (linesTaken_ > 0) {
    // A block cut short by a fault: its rest goes too, so that the next
    // block still starts on a block boundary.
    for (int line = linesTaken_; line < kLinesPerTransfer; ++line) {
      WinPostMsg(appState.hwndTransferList, LM_DELETEITEM, MPFROMITEMINDEX(0), nullptr);
    }
    // Whole, its typing may have reached the bank: kept in the protocol
    // like any answer that is not known.
    if (linesTaken_ == kLinesPerTransfer) writeProtocol();
    linesTaken_ = 0;
    postStatusLine(
        fmt::format(fmt::runtime("* Überweisung {} nicht bestätigt: Verbindung unterbrochen *"_cp850), transferNumber_)
            .c_str());
  }
  end();
}

void SendRun::finish() {
  if (window_ == 0) {
    busyWorkers.send = 0;
    return;
  }
  try {
    DosSleep(3000);
  } catch (...) {
    // The hang-up is owed in any case.
  }
  // Cleared first, so that the hang-up is not held as a busy worker's.
  busyWorkers.send = 0;
  WinPostMsg(window_, WM_COMMAND, MPFROMSHORT(res::kCmdHangUp), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}

}  // namespace

void sendWorker(ULONG window) {
  SendRun run(window);
  try {
    run.run();
  } catch (...) {
    try {
      run.endBroken();
    } catch (...) {
    }
  }
  try {
    run.finish();
  } catch (...) {
  }
  busyWorkers.send = 0;
  workerEnded();
}

}  // namespace uebpm
