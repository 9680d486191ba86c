#pragma once
// Waiting for one key press without echo. On a terminal the key is read in
// raw mode and nothing of it is shown (the bytes of one multi-byte key are
// taken together); from a pipe or file one byte is one key, and the end of
// the input counts as a key, so a scripted run never hangs.

namespace console {

void waitForKey();

}  // namespace console
