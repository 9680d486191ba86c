#pragma once
// Waiting for one key press without echo. On a terminal the key is read in
// raw mode and nothing of it is shown (the bytes of one multi-byte key are
// taken together); from a pipe or file one byte is one key, and the end of
// the input counts as a key, so a scripted run never hangs.
//
// Echo goes off when the KeyWait is made, before the caller shows its
// prompt: a key typed the moment the prompt appears is then never echoed
// by the terminal, and it comes back when the KeyWait ends.

#include "terminal/echo_off.h"

namespace console {

class KeyWait {
 public:
  KeyWait();
  KeyWait(const KeyWait&) = delete;
  KeyWait& operator=(const KeyWait&) = delete;

  void waitForKey();

 private:
  terminal::EchoOff quiet_;
};

}  // namespace console
