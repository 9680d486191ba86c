#pragma once
// The program-wide state of the window: handles, the number of queued
// transfers and the two online flags. The counter and the flags are read
// and written whole from the window's thread and the workers.

#include <atomic>
#include <cstdint>

#include "os2/types.h"

namespace uebpm {

struct AppState {
  HWND hwndFrame = 0;
  HWND hwndClient = 0;
  HWND hwndTransferList = 0;
  HWND hwndStatusLog = 0;
  std::atomic<std::int32_t> transferCount{0};
  std::atomic<std::int32_t> autoSend{0};
  std::atomic<std::int32_t> connected{0};
};

extern AppState appState;

}  // namespace uebpm
