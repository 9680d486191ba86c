#pragma once
// The client window of the main window: the two lists side by side and the
// menu commands.

#include "os2/types.h"

namespace uebpm {

// The class name of the client window.
extern const char* const kClientClass;

MRESULT ClientWndProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

}  // namespace uebpm
