#pragma once
// A stand-in for the decoder library that records the calls it receives.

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

}  // namespace testing_support
