#include "datexj/transfer_draft.h"

namespace datexj {
namespace {

// The form lets only digits in, at most ten of them, so this cannot overflow.
std::int64_t digitValue(const std::string& digits) {
  std::int64_t value = 0;
  for (const char c : digits) {
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::int64_t TransferDraft::dm() const { return digitValue(amountDm); }
int TransferDraft::pf() const { return static_cast<int>(digitValue(amountPf) % 100); }

}  // namespace datexj
