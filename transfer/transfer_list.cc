#include "transfer/transfer_list.h"

#include <fmt/format.h>

#include <cstring>
#include <string>
#include <string_view>

#include "cp850/literal.h"
#include "os2/message_queue.h"
#include "os2/messages.h"
#include "transfer/app_state.h"
#include "transfer/workspace.h"

namespace uebpm {

namespace {

using namespace cp850::literals;

constexpr const char* kBankCode = "50040000";
constexpr int kLinesPerBlock = 8;

}  // namespace

void clearRecord() {
  for (int index = 0; index < kFieldCount; ++index) recordField(workspace.record, index)[0] = '\0';
}

void insertTransferLine(const char* text) {
  WinSendMsg(appState.hwndTransferList, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(text));
}

void readTransferLine(int k) {
  WinSendMsg(appState.hwndTransferList, LM_QUERYITEMTEXT,
             MPFROMITEMINDEX(static_cast<ULONG>(k), sizeof workspace.lineBuffer), MPFROMP(workspace.lineBuffer));
}

void storeField(int index) {
  char* text = workspace.lineBuffer;
  text[sizeof workspace.lineBuffer - 1] = '\0';
  while (*text == ' ') ++text;
  for (std::size_t end = std::strlen(text); end > 0 && text[end - 1] == ' '; --end) text[end - 1] = '\0';
  if (index == 1) {
    copyText(workspace.record.bankCode, sizeof workspace.record.bankCode, kBankCode);
    return;
  }
  if (char* field = recordField(workspace.record, index)) copyText(field, recordFieldSize(index), text);
}

void appendTransfer() {
  const std::int32_t number = ++appState.transferCount;
  const std::string header = fmt::format("{}{} ---------", "--- Überweisung : "_cp850, number);
  const TransferRecord& record = workspace.record;
  insertTransferLine(header.c_str());
  insertTransferLine(record.name);
  insertTransferLine(kBankCode);
  insertTransferLine(record.account);
  insertTransferLine(record.amountDM);
  insertTransferLine(record.amountPf);
  insertTransferLine(record.purpose1);
  insertTransferLine(record.purpose2);
}

void deleteLastTransfer() {
  const auto first = static_cast<ULONG>(kLinesPerBlock * (appState.transferCount - 1));
  for (int line = 0; line < kLinesPerBlock; ++line) {
    WinSendMsg(appState.hwndTransferList, LM_DELETEITEM, MPFROMITEMINDEX(first), nullptr);
  }
  --appState.transferCount;
}

void deleteAllTransfers() {
  WinSendMsg(appState.hwndTransferList, LM_DELETEALL, nullptr, nullptr);
  appState.transferCount = 0;
}

}  // namespace uebpm
