#pragma once
// Base services: tones, pauses and threads.

#include "os2/types.h"

inline constexpr APIRET NO_ERROR = 0;
inline constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr APIRET ERROR_INVALID_PARAMETER = 87;
inline constexpr APIRET ERROR_MAX_THRDS_REACHED = 164;
inline constexpr APIRET ERROR_INVALID_FREQUENCY = 395;

// A tone of frequency Hz (37 to 32767) for duration ms through the sound
// device; without one the call is silent but still takes its duration.
APIRET DosBeep(ULONG frequency, ULONG duration);

// Pauses the calling thread. 0 gives up the rest of the time slice.
APIRET DosSleep(ULONG milliseconds);

using TID = ULONG;
using PTID = TID*;
using PFNTHREAD = void (*)(ULONG argument);

inline constexpr ULONG CREATE_READY = 0;
inline constexpr ULONG STACK_SPARSE = 0;

// Starts function(argument) on a new thread, which ends when the function
// returns. Stacks smaller than kMinimumThreadStack are raised to it: the
// small stacks of the original programs cannot hold a thread here.
inline constexpr ULONG kMinimumThreadStack = 1024 * 1024;
APIRET DosCreateThread(PTID tid, PFNTHREAD function, ULONG argument, ULONG flags, ULONG stackSize);
