#include "transfer/online/busy_workers.h"

#include "os2/message_queue.h"
#include "transfer/app_state.h"

namespace uebpm {

BusyWorkers busyWorkers;

// A file being read will be queued: no send run may take the queue meanwhile.
bool anyWorkerBusy() {
  return busyWorkers.dial != 0 || busyWorkers.send != 0 || busyWorkers.hangUp != 0 || busyWorkers.load != 0;
}

bool transferQueueInUse() { return busyWorkers.send != 0 || busyWorkers.dial == kDialingForSending; }

void workerEnded() {
  WinPostMsg(appState.hwndClient, kWorkerEndedMessage, nullptr, nullptr);
  --busyWorkers.threads;
}

}  // namespace uebpm
