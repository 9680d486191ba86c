#pragma once
// The record and the transfer queue as the window's commands use them: the
// record goes into the queue as a new transfer, numbered by the count of
// queued transfers. Everything here runs on the window's thread.

#include <string_view>

#include "transfer/transfer_record.h"

namespace uebpm {

void clearRecord();

// Trims blanks off the line buffer and stores it into field index (1 always
// stores the bank code 50040000).
void storeField(int index);
// The same for a text that is not in the line buffer: cut to what the line
// buffer holds, blanks around it gone.
void storeFieldText(TransferRecord& record, int index, std::string_view text);
// The same for a text known to fit the line buffer and to hold no NUL (a
// data file line that was read and checked).
void storeCheckedFieldText(TransferRecord& record, int index, std::string_view text);

// The record as a new transfer at the end, counted.
void appendTransfer();
// The caller makes sure a transfer is there.
void deleteLastTransfer();
void deleteAllTransfers();

}  // namespace uebpm
