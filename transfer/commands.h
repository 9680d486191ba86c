#pragma once
// The menu commands of the main window (WM_COMMAND), also when a worker
// posts them.

#include "os2/types.h"

namespace uebpm {

MRESULT handleCommand(HWND client, USHORT command);

}  // namespace uebpm
