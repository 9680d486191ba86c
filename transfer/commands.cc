#include "transfer/commands.h"

#include <atomic>
#include <cstdint>

#include "cp850/literal.h"
#include "os2/dialog.h"
#include "os2/dos.h"
#include "os2/message_box.h"
#include "os2/message_queue.h"
#include "os2/messages.h"
#include "os2/styles.h"
#include "os2/window.h"
#include "transfer/app_state.h"
#include "transfer/data_file.h"
#include "transfer/online/busy_workers.h"
#include "transfer/online/workers.h"
#include "transfer/res/ids.h"
#include "transfer/transfer_dialog.h"
#include "transfer/transfer_list.h"
#include "transfer/warning_beep.h"

namespace uebpm {

namespace {

using namespace cp850::literals;

// The stack the workers ask for; the platform raises it to what a thread
// needs here.
constexpr ULONG kWorkerStack = 4096;

ULONG ask(HWND client, const char* text, const char* caption, ULONG style) {
  return WinMessageBox(HWND_DESKTOP, client, text, caption, 1, style);
}

// The worker clears its busy flag itself; a thread that does not start
// leaves nothing busy.
void startWorker(PFNTHREAD worker, ULONG argument, std::atomic<std::int32_t>& busy, std::int32_t how = 1) {
  busy = how;
  ++busyWorkers.threads;
  TID thread = 0;
  if (DosCreateThread(&thread, worker, argument, CREATE_READY | STACK_SPARSE, kWorkerStack) != NO_ERROR) {
    busy = 0;
    --busyWorkers.threads;
  }
}

// While a send run owns the queue and the workspace, the commands that use
// them only beep.
bool heldForSending() {
  if (!transferQueueInUse()) return false;
  warningBeep();
  return true;
}

bool haveTransfers() { return appState.transferCount > 0; }

void load(HWND client) {
  if (busyWorkers.load != 0) {
    warningBeep();
    return;
  }
  bool replace = false;
  if (haveTransfers()) {
    replace = ask(client, "möchten Sie die neuen Daten\nan die vorhandenen anfügen ?"_cp850, "Daten laden"_cp850,
                  MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE) != MBID_YES;
  }
  startWorker(loadWorker, replace ? 1 : 0, busyWorkers.load);
}

void deleteAll(HWND client) {
  WinSendMsg(appState.hwndStatusLog, LM_DELETEALL, nullptr, nullptr);
  if (!haveTransfers()) {
    warningBeep();
    return;
  }
  if (ask(client, "möchten Sie alle Eingabedaten löschen ?"_cp850, "Eingabedaten löschen"_cp850,
          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_MOVEABLE) == MBID_YES) {
    deleteAllTransfers();
  }
}

void deleteLast(HWND client) {
  if (!haveTransfers()) {
    warningBeep();
    return;
  }
  if (ask(client, "möchten Sie die letzten Eingabedaten löschen ?"_cp850, "Eingabedaten löschen"_cp850,
          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_MOVEABLE) == MBID_YES) {
    deleteLastTransfer();
  }
}

void send(HWND client) {
  if (anyWorkerBusy() || !haveTransfers()) {
    warningBeep();
    return;
  }
  if (appState.connected == 0) {
    appState.autoSend = 1;
    startWorker(dialWorker, client, busyWorkers.dial, kDialingForSending);
  } else {
    startWorker(sendWorker, appState.autoSend != 0 ? client : 0, busyWorkers.send);
  }
}

void dial() {
  if (anyWorkerBusy() || appState.connected != 0) {
    warningBeep();
    return;
  }
  appState.autoSend = 0;
  startWorker(dialWorker, 0, busyWorkers.dial, kDialing);
}

void hangUp() {
  if (busyWorkers.hangUp != 0 || appState.connected == 0) {
    warningBeep();
    return;
  }
  startWorker(hangUpWorker, 0, busyWorkers.hangUp);
  appState.autoSend = 0;
}

}  // namespace

MRESULT handleCommand(HWND client, USHORT command) {
  switch (command) {
    case res::kCmdLoad:
    case res::kCmdSave:
    case res::kCmdEntry:
    case res::kCmdDeleteAll:
    case res::kCmdDeleteLast:
      if (heldForSending()) return nullptr;
      break;
    default:
      break;
  }
  switch (command) {
    case res::kCmdLoad:
      load(client);
      break;
    case res::kCmdSave:
      if (haveTransfers()) {
        saveTransfers();
      } else {
        warningBeep();
      }
      break;
    case res::kCmdEnd:
      WinSendMsg(client, WM_CLOSE, nullptr, nullptr);
      break;
    case res::kCmdEntry:
      WinDlgBox(HWND_DESKTOP, client, TransferDlgProc, 0, res::kTransferDialog, nullptr);
      WinInvalidateRect(client, nullptr, FALSE);
      break;
    case res::kCmdDeleteAll:
      deleteAll(client);
      break;
    case res::kCmdDeleteLast:
      deleteLast(client);
      break;
    case res::kCmdSend:
      send(client);
      break;
    case res::kCmdDial:
      dial();
      break;
    case res::kCmdHangUp:
      hangUp();
      break;
    default:
      break;
  }
  return nullptr;
}

}  // namespace uebpm
