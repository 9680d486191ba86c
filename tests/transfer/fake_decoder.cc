/*
 * Implements the library's C functions as recorders: each turns its arguments into a short text
 * and passes it to call(), which stores it, counts keys and waits, and asks the test's script for
 * the return code. The worker threads that call the library and the test that reads calls() and
 * keys() share one State, guarded by its mutex. A test sets answer() before the calls it wants
 * scripted and uses reset() to start again from nothing.
 */
#include "tests/transfer/fake_decoder.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "decoder/kvt_extensions.h"
#include "decoder/kvtapi.h"

namespace uebpm::test::fake_decoder {

namespace {

struct State {
  std::mutex mutex;
  std::vector<std::string> calls;
  std::string keys;
  std::size_t keyCalls = 0;
  Script script;
};

State& state() {
  static State s;
  return s;
}

// key: whether the call is a key or a wait, counted for the script.
KvtCode call(std::string text, bool key = false, std::string_view notation = {}) {
  // The script is copied under the lock and run after its release, so it may itself call calls()
  // or keys(), block or throw without holding the mutex.
  Script script;
  std::size_t keysBefore = 0;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.push_back(text);
    // Read before the increment: the first key sees 0, and a "read" after three keys sees 3.
    keysBefore = s.keyCalls;
    if (key) {
      ++s.keyCalls;
      s.keys += notation;
    }
    script = s.script;
  }
  return script ? script(text, keysBefore) : KvtCode{0};
}

}  // namespace

std::vector<std::string> calls() {
  std::lock_guard lock(state().mutex);
  return state().calls;
}

std::string keys() {
  std::lock_guard lock(state().mutex);
  return state().keys;
}

void answer(Script script) {
  std::lock_guard lock(state().mutex);
  state().script = std::move(script);
}

void reset() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.calls.clear();
  s.keys.clear();
  s.keyCalls = 0;
  s.script = nullptr;
}

std::string errorText(unsigned short code) { return fmt::format("Fehlertext {}", code); }

}  // namespace uebpm::test::fake_decoder

namespace fake = uebpm::test::fake_decoder;

extern "C" {

KvtCode KvtInitializeDLL(void) { return fake::call("initialize"); }
KvtCode KvtOpen(const char* decoderPath, const char* applicationName, unsigned long options) {
  return fake::call(fmt::format("open {} {} {}", decoderPath, applicationName, options));
}
KvtCode KvtConnect(unsigned short entry) { return fake::call(fmt::format("connect {}", entry)); }
KvtCode KvtWriteText(const char* text) {
  std::string notation;
  // A backslash before # or * marks a function key, so "\#" gives "#" while the lone character "#"
  // gives "[#]". Longer text such as "12#" stays unchanged.
  if (std::strcmp(text, "\\#") == 0) {
    notation = "#";
  } else if (std::strcmp(text, "\\*") == 0) {
    notation = "*";
  } else if (std::strlen(text) == 1 && std::strchr("#*^", text[0]) != nullptr) {
    notation = fmt::format("[{}]", text);
  } else {
    notation = text;
  }
  return fake::call(fmt::format("key {}", text), true, notation);
}
KvtCode KvtWaitDCT(unsigned short seconds) { return fake::call(fmt::format("wait {}", seconds), true, "^"); }
KvtCode KvtReadText(int, int, int, int, char* buffer, unsigned int length) {
  // The page reads as empty text; with length 0 the buffer is not touched.
  if (length > 0) buffer[0] = '\0';
  return fake::call("read");
}
KvtCode KvtFindText(const char* text, int* row, int* column) {
  if (row != nullptr) *row = 0;
  if (column != nullptr) *column = 0;
  return fake::call(fmt::format("find {}", text));
}
KvtCode KvtGetErrorString(KvtCode code, char* buffer, unsigned int length) {
  const std::string text = fake::errorText(code);
  // Cuts the text to length, terminator included.
  std::snprintf(buffer, length, "%s", text.c_str());
  return fake::call(fmt::format("error {}", code));
}
KvtCode KvtDisconnect(void) { return fake::call("disconnect"); }
KvtCode KvtTerminate(void) { return fake::call("terminate"); }
KvtCode KvtClose(void) { return fake::call("close"); }
KvtCode KvtTerminateDLL(void) { return fake::call("release"); }

}  // extern "C"
