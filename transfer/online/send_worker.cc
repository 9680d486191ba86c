#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <string>

#include "cept/cp850_literal.h"
#include "decoder/checked_key_sequence.h"
#include "decoder/kvtapi.h"
#include "os2/dos.h"
#include "os2/message_queue.h"
#include "os2/messages.h"
#include "transfer/app_state.h"
#include "transfer/online/busy_workers.h"
#include "transfer/online/login_settings.h"
#include "transfer/online/protocol_file.h"
#include "transfer/online/status_line.h"
#include "transfer/online/workers.h"
#include "transfer/res/ids.h"
#include "transfer/transfer_list.h"
#include "transfer/transfer_record.h"
#include "transfer/warning_beep.h"
#include "transfer/workspace.h"

namespace uebpm {

namespace {

using namespace cept::literals;

constexpr int kLinesPerBlock = 8;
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

// One run of sendWorker. A run that loses the line stops where it is: the
// transfer being typed is reported unconfirmed, and every block not yet
// taken stays queued as it is.
class SendRun {
 public:
  explicit SendRun(HWND window) : window_(window) {}

  void run();
  // After a fault: the run ends as after a lost line.
  void endBroken();
  // The Express run's hang-up, after every end.
  void finish();

 private:
  void takeLine(bool header);
  void sendTransfer();
  void typeTransfer();
  void writeProtocol();
  void closeProtocol();
  void postEndLine();

  const HWND window_;
  Typist typist_;
  LoginSettings login_;
  bool protocolOpen_ = false;
  bool protocolErrorShown_ = false;
  int transferNumber_ = 0;  // of the block being taken or typed, from 1
  int linesTaken_ = 0;      // of that block, until its transfer is through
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

  // Without its settings the run would type wrong data into the bank's pages.
  if (const settings::Status read = login_.read(); !read.ok()) {
    postStatusLine(read.message().c_str());
    endBroken();
    return;
  }
  typist_.keys("*38900#^11^43^#^");
  typist_.field(login_.account());
  typist_.field(login_.pin());
  typist_.keys("^3^1^#^");
  if (typist_.failed()) {
    endBroken();
    return;
  }

  int i = 0;
  while (i < appState.transferCount) {
    transferNumber_ = i + 1;
    takeLine(true);
    sendTransfer();
    if (typist_.failed()) {
      endBroken();
      return;
    }
    linesTaken_ = 0;
    ++i;
    if (i < appState.transferCount) {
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
  ending_ = true;
  appState.transferCount = 0;
  closeProtocol();
  postEndLine();
}

// Read into the line buffer (waiting for it), show, delete; the pauses pace
// the window.
void SendRun::takeLine(bool header) {
  WinSendMsg(appState.hwndTransferList, LM_QUERYITEMTEXT, MPFROMITEMINDEX(0, sizeof workspace.lineBuffer),
             MPFROMP(workspace.lineBuffer));
  DosSleep(100);
  if (header) {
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
  writeProtocol();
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

void SendRun::endBroken() {
  if (ending_) {
    closeProtocol();
    return;
  }
  ending_ = true;
  if (linesTaken_ > 0) {
    // A block cut short by a fault: its rest goes too, so that the next
    // block still starts on a block boundary.
    for (int line = linesTaken_; line < kLinesPerBlock; ++line) {
      WinPostMsg(appState.hwndTransferList, LM_DELETEITEM, MPFROMITEMINDEX(0), nullptr);
    }
    linesTaken_ = 0;
    postStatusLine(
        fmt::format(fmt::runtime("* Überweisung {} nicht bestätigt: Verbindung unterbrochen *"_cp850), transferNumber_)
            .c_str());
  }
  const ULONG lines = LONGFROMMR(WinSendMsg(appState.hwndTransferList, LM_QUERYITEMCOUNT, nullptr, nullptr));
  const auto remaining = static_cast<std::int32_t>(lines / kLinesPerBlock);
  appState.transferCount = remaining;
  closeProtocol();
  postStatusLine(fmt::format(fmt::runtime("* {} Überweisung(en) bleiben in der Liste *"_cp850), remaining).c_str());
  postEndLine();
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
