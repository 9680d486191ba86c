#pragma once
// Profile (INI) services: the user profile's entries.

#include "os2/types.h"

inline constexpr HINI HINI_USERPROFILE = 0xFFFFFFFF;

// Copies the entry application/key of the user profile (kept in the settings
// store) into buffer, or defaultValue when there is none; returns the bytes
// copied, terminator included. A value that does not fit is not cut, and a
// settings store that cannot be read gives no value either: the result is 0
// and the buffer holds the empty text.
ULONG PrfQueryProfileString(HINI profile, PCSZ application, PCSZ key, PCSZ defaultValue, PVOID buffer,
                            ULONG bufferLength);
