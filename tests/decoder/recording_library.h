#pragma once
// A stand-in for the decoder library that records the calls it receives and
// answers them from a script.

#include <string>
#include <vector>

namespace testing_support {

struct RecordedCall {
  enum class Kind { Write, Wait } kind;
  std::string text;    // Write: the text passed
  unsigned seconds = 0;  // Wait: the timeout passed

  friend bool operator==(const RecordedCall&, const RecordedCall&) = default;
};

std::vector<RecordedCall>& recordedCalls();
// What call n (from 0) returns; calls past the end return 0.
std::vector<unsigned short>& scriptedResults();

}  // namespace testing_support
