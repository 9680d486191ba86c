#include "decoder/key_sequence.h"

#include <cstring>

namespace decoder {
namespace {

// The seconds a '^' waits for its page.
constexpr unsigned short kPageWaitSeconds = 15;

void play(KeySequence text, const KeyEcho* echo) {
  const std::size_t length = std::strlen(text);
  char character[2] = {0, 0};
  for (std::size_t i = 0; i < length; ++i) {
    character[0] = text[i];
    if (echo) (*echo)(character);
    switch (character[0]) {
      case '#': KvtWriteText("\\#"); break;
      case '*': KvtWriteText("\\*"); break;
      case '^': KvtWaitDCT(kPageWaitSeconds); break;
      default: KvtWriteText(character); break;
    }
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
