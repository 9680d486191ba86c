#include "recording_library.h"

#include <cstddef>
#include <utility>

#include "decoder/kvtapi.h"

namespace testing_support {

std::vector<RecordedCall>& recordedCalls() {
  static std::vector<RecordedCall> calls;
  return calls;
}

std::vector<unsigned short>& scriptedResults() {
  static std::vector<unsigned short> results;
  return results;
}

}  // namespace testing_support

namespace {

KvtCode record(testing_support::RecordedCall call) {
  auto& calls = testing_support::recordedCalls();
  const auto& results = testing_support::scriptedResults();
  const std::size_t index = calls.size();
  calls.push_back(std::move(call));
  return index < results.size() ? results[index] : 0;
}

}  // namespace

using testing_support::RecordedCall;

extern "C" {
KvtCode KvtWriteText(const char* text) { return record({RecordedCall::Kind::Write, text, 0}); }
KvtCode KvtWaitDCT(unsigned short seconds) { return record({RecordedCall::Kind::Wait, {}, seconds}); }
}
