#pragma once
// How the workers report to the user: lines appended to the status log.

#include "decoder/kvtapi.h"

namespace uebpm {

// Appends text to the status log and pauses 50 ms. The text travels with the
// request, so the caller may reuse its buffer at once.
void postStatusLine(const char* text);

// A nonzero code's text from the decoder library as a status line. Returns
// code unchanged.
KvtCode reportDecoderError(KvtCode code);

}  // namespace uebpm
