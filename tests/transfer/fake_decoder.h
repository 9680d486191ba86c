#pragma once
// A stand-in for the decoder library in the window program's unit tests: it
// records every call and answers as the test scripts it. The workers call it
// from their own threads.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace uebpm::test::fake_decoder {

// Each call as a short text: "initialize", "open PATH APPLICATION OPTIONS",
// "connect N", "key TEXT", "wait N", "read", "find TEXT", "error CODE", "disconnect",
// "terminate", "close", "release".
std::vector<std::string> calls();

// The keys and waits in key-sequence notation: '#' the send key, '*' the
// start key, '^' a wait; the characters '#', '*' and '^' typed as text show
// as "[#]", "[*]" and "[^]".
std::string keys();

// Answers a call (its text as above) given the number of key and wait calls
// made before it; may throw into the caller. The default answers 0: every
// text looked for is on the page.
using Script = std::function<unsigned short(const std::string& call, std::size_t keysBefore)>;
void answer(Script script);

// Forgets the calls and the script.
void reset();

// The text KvtGetErrorString gives for a code.
std::string errorText(unsigned short code);

}  // namespace uebpm::test::fake_decoder
