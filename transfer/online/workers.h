#pragma once
// The worker threads of the online connection. Each runs its job once on a
// thread of its own; window is the client window to report back to, or 0.

#include "os2/types.h"

namespace uebpm {

void dialWorker(ULONG window);
void hangUpWorker(ULONG argument);
void sendWorker(ULONG window);

}  // namespace uebpm
