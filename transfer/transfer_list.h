#pragma once
// The queue of transfers in the transfer list: eight lines per transfer
// (a numbered header, then the seven fields), found by position only.
// Everything here except storeField runs on the window's thread.

namespace uebpm {

void clearRecord();

// Appends a line to the transfer list; from a worker it waits until the
// window's thread has done so.
void insertTransferLine(const char* text);
// Line k (from 0) of the transfer list into the line buffer.
void readTransferLine(int k);
// Trims blanks off the line buffer and stores it into field index (1 always
// stores the bank code 50040000).
void storeField(int index);

// The record as a new block at the end, counted.
void appendTransfer();
// The caller makes sure a block is there.
void deleteLastTransfer();
void deleteAllTransfers();

}  // namespace uebpm
