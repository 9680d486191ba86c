#include "transfer/transfer_list.h"

#include <algorithm>
#include <cstring>

#include "transfer/app_state.h"
#include "transfer/transfer_queue.h"
#include "transfer/workspace.h"

namespace uebpm {

namespace {

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

void clearRecord() {
  for (int index = 0; index < kFieldCount; ++index) recordField(workspace.record, index)[0] = '\0';
}

void storeField(int index) {
  char* text = workspace.lineBuffer;
  text[sizeof workspace.lineBuffer - 1] = '\0';
  // The buffer keeps the text without its trailing blanks, as it always has.
  while (*text == ' ') ++text;
  for (std::size_t end = std::strlen(text); end > 0 && text[end - 1] == ' '; --end) text[end - 1] = '\0';
  storeFieldText(workspace.record, index, text);
}

void storeFieldText(TransferRecord& record, int index, std::string_view text) {
  text = text.substr(0, std::min(text.size(), sizeof workspace.lineBuffer - 1));
  // Up to a NUL, as the text would read from the line buffer.
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
  }
  storeCheckedFieldText(record, index, text);
}

void storeCheckedFieldText(TransferRecord& record, int index, std::string_view text) {
  if (index == 1) {
    copyText(record.bankCode, sizeof record.bankCode, kBankCode);
    return;
  }
  if (char* field = recordField(record, index)) copyText(field, recordFieldSize(index), trimBlanks(text));
}

void appendTransfer() { transferQueue.append(++appState.transferCount, workspace.record); }

void deleteLastTransfer() {
  transferQueue.removeLast();
  --appState.transferCount;
}

void deleteAllTransfers() {
  transferQueue.removeAll();
  appState.transferCount = 0;
}

}  // namespace uebpm
