#include "decoder/key_sequence.h"

#include <cstring>

#include "decoder/checked_key_sequence.h"

namespace decoder {
namespace {

// The plain sender plays every step whatever its code says.
void play(KeySequence text, const KeyEcho* echo) {
  const std::size_t length = std::strlen(text);
  char character[2] = {0, 0};
  for (std::size_t i = 0; i < length; ++i) {
    character[0] = text[i];
    if (echo) (*echo)(character);
    playStep(character[0]);
  }
}

}  // namespace

void sendKeySequence(KeySequence text) { play(text, nullptr); }

void sendKeySequence(KeySequence text, const KeyEcho& echo) { play(text, &echo); }

void typeFieldText(const char* text) {
  char character[2] = {0, 0};
  for (const char* p = text; *p != '\0'; ++p) {
    character[0] = *p;
    KvtWriteText(character);
  }
}

}  // namespace decoder
