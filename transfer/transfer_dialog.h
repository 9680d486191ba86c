#pragma once
// The entry dialog of one transfer order: opens with the current record,
// checks the typed values in a fixed order on OK and queues the transfer.

#include <cstddef>

#include "os2/types.h"

namespace uebpm {

MRESULT TransferDlgProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

void initTransferDialog();
// Limits the entry field to width − 1 characters and shows text in it.
void setEntryField(ULONG id, const char* text, std::size_t width);
// Reads the entry field into field (width bytes): 0, −1 when empty, −2 when a
// character is not a digit.
int readEntryField(ULONG id, char* field, std::size_t width);
// 0 when every field passes; else −1 or −2 with errorTitle naming the field.
int validateTransferDialog();

}  // namespace uebpm
