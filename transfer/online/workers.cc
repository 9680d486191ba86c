#include "transfer/online/workers.h"

// Hooks: the dialling, sending and hanging up are filled in with the
// connection to the decoder.
namespace uebpm {

void dialWorker(ULONG /*window*/) {}
void hangUpWorker(ULONG /*argument*/) {}
void sendWorker(ULONG /*window*/) {}

}  // namespace uebpm
