#include "transfer/online/busy_workers.h"

#include "os2/message_queue.h"
#include "transfer/app_state.h"

namespace uebpm {

BusyWorkers busyWorkers;

bool anyWorkerBusy() { return busyWorkers.dial != 0 || busyWorkers.send != 0 || busyWorkers.hangUp != 0; }

bool transferQueueInUse() { return busyWorkers.send != 0 || busyWorkers.dial == kDialingForSending; }

void workerEnded() {
  WinPostMsg(appState.hwndClient, kWorkerEndedMessage, nullptr, nullptr);
  --busyWorkers.threads;
}

}  // namespace uebpm
