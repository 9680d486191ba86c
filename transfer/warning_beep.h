#pragma once
// Three rising tones: the answer to a command that has nothing to act on.

namespace uebpm {

int warningBeep();

}  // namespace uebpm
