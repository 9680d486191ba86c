#include "recording_library.h"

#include "decoder/kvtapi.h"

namespace testing_support {

std::vector<RecordedCall>& recordedCalls() {
  static std::vector<RecordedCall> calls;
  return calls;
}

}  // namespace testing_support

using testing_support::RecordedCall;
using testing_support::recordedCalls;

extern "C" {
KvtCode KvtWriteText(const char* text) {
  recordedCalls().push_back({RecordedCall::Kind::Write, text, 0});
  return 0;
}
KvtCode KvtWaitDCT(unsigned short seconds) {
  recordedCalls().push_back({RecordedCall::Kind::Wait, {}, seconds});
  return 0;
}
}
