#pragma once
// The beep made visible: on a machine without a sound device a refused
// command would otherwise pass unnoticed, so the active window flashes for
// the beep's length instead.

#include "os2/types.h"

namespace os2::detail {

// The name of the flash's widget over the window, for tests.
inline constexpr const char* kVisualBellName = "os2-visual-bell";

// Flashes the program's active window (else its first visible one) for
// `duration` ms, and returns once the beep's time has passed, as a sounded
// beep does. Without a window (or without a GUI) it is a pause.
void visualBell(ULONG duration);

}  // namespace os2::detail
