#include "transfer/transfer_record.h"

#include <algorithm>
#include <cstring>

namespace uebpm {

char* recordField(TransferRecord& record, int index) {
  switch (index) {
    case 0: return record.name;
    case 1: return record.bankCode;
    case 2: return record.account;
    case 3: return record.amountDM;
    case 4: return record.amountPf;
    case 5: return record.purpose1;
    case 6: return record.purpose2;
    default: return nullptr;
  }
}

const char* recordField(const TransferRecord& record, int index) {
  return recordField(const_cast<TransferRecord&>(record), index);
}

void copyText(char* field, std::size_t size, std::string_view text) {
  if (!field || size == 0) return;
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

}  // namespace uebpm
