#pragma once
// The program-wide working storage around the current transfer: the record,
// the entry dialog's handle and error title, the line buffer shared by list
// reads and the data file, the program's one file stream and the decoder's
// error text.

#include <fstream>

#include "os2/types.h"
#include "transfer/transfer_record.h"

namespace uebpm {

struct TransferWorkspace {
  TransferRecord record{};
  HWND hwndDialog = 0;
  const char* errorTitle = nullptr;
  char lineBuffer[40]{};
  std::fstream file;
  char decoderErrorText[256]{};
};

extern TransferWorkspace workspace;

}  // namespace uebpm
