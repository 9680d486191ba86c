#include "transfer/program_end.h"

#include "os2/message_queue.h"
#include "os2/messages.h"
#include "transfer/app_state.h"
#include "transfer/commands.h"
#include "transfer/online/busy_workers.h"
#include "transfer/res/ids.h"

namespace uebpm {

namespace {

// The window's thread only.
bool endPending = false;

void quit(HWND client) {
  endPending = false;
  WinPostMsg(client, WM_QUIT, nullptr, nullptr);
}

}  // namespace

void requestProgramEnd(HWND client) {
  if (!endPending) {
    if (!anyWorkerBusy() && appState.connected == 0) {
      quit(client);
      return;
    }
    endPending = true;
    WinSendMsg(appState.hwndStatusLog, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
               MPFROMP("* Programmende nach Abschluss der Verbindung *"));
  }
  continueProgramEnd(client);
}

void continueProgramEnd(HWND client) {
  if (!endPending || anyWorkerBusy()) return;
  if (appState.connected != 0) {
    // Its end comes back here.
    handleCommand(client, res::kCmdHangUp);
    return;
  }
  quit(client);
}

void cancelProgramEnd() { endPending = false; }

}  // namespace uebpm
