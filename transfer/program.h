#pragma once
// The program entry of the transfer window: creates the main window and
// runs its message loop until the window is closed.

#include "os2/types.h"

namespace uebpm {

// Registers the client class and creates the main window with its two lists
// into appState.
void createMainWindow(HAB hab);

int programEntry();

}  // namespace uebpm
