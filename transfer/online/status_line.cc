#include "transfer/online/status_line.h"

#include "os2/dos.h"
#include "os2/message_queue.h"
#include "os2/messages.h"
#include "transfer/app_state.h"
#include "transfer/workspace.h"

namespace uebpm {

void postStatusLine(const char* text) {
  WinPostMsg(appState.hwndStatusLog, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(text));
  DosSleep(50);
}

KvtCode reportDecoderError(KvtCode code) {
  if (code == 0) return code;
  KvtGetErrorString(code, workspace.decoderErrorText, sizeof workspace.decoderErrorText);
  postStatusLine(workspace.decoderErrorText);
  return code;
}

}  // namespace uebpm
