#pragma once
// The worker threads of the online connection. Each runs its job once on a
// thread of its own; window is the client window to report back to, or 0.
// The command handler sets the worker's busy flag before it starts one.

#include "os2/types.h"

namespace uebpm {

// Opens the decoder and dials the service; with a window, a successful dial
// posts "~absenden" back to it.
void dialWorker(ULONG window);
// Hangs up and releases the decoder.
void hangUpWorker(ULONG argument);
// Sends every queued transfer; with a window (an Express run), posts
// "~Abwahl" back to it at the end.
void sendWorker(ULONG window);

}  // namespace uebpm
