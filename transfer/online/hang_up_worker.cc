#include "decoder/kvtapi.h"
#include "transfer/app_state.h"
#include "transfer/online/busy_workers.h"
#include "transfer/online/status_line.h"
#include "transfer/online/workers.h"

namespace uebpm {

namespace {

void hangUp() {
  postStatusLine("* Start Abwahl *");
  if (reportDecoderError(KvtDisconnect()) == 0) postStatusLine("* Verbindung wurde beendet *");
  reportDecoderError(KvtTerminate());
  reportDecoderError(KvtClose());
  KvtTerminateDLL();
}

}  // namespace

void hangUpWorker(ULONG /*argument*/) {
  try {
    hangUp();
  } catch (...) {
    // Whatever failed, the line counts as down below.
  }
  try {
    postStatusLine("* Abwahl OK *");
  } catch (...) {
  }
  appState.connected = 0;
  busyWorkers.hangUp = 0;
  workerEnded();
}

}  // namespace uebpm
