#pragma once
// The transfer as typed into the form: the field texts, CP850, unchecked.

#include <cstdint>
#include <string>

namespace datexj {

struct TransferDraft {
  std::string payeeAccount;
  std::string payeeName;
  std::string amountDm;  // digits, possibly empty
  std::string amountPf;  // two digits
  std::string purpose1;
  std::string purpose2;

  // Digits as typed; an empty field counts as zero.
  std::int64_t dm() const;
  int pf() const;
};

}  // namespace datexj
