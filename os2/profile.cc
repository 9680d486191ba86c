#include "os2/profile.h"

#include <cstring>
#include <string>

// The user profile lives in the settings store; until that store is part of
// the build every entry reads as missing, so callers get their default.
namespace {

bool readUserProfile(const char* /*application*/, const char* /*key*/, std::string& /*value*/) { return false; }

}  // namespace

ULONG PrfQueryProfileString(HINI profile, PCSZ application, PCSZ key, PCSZ defaultValue, PVOID buffer,
                            ULONG bufferLength) {
  auto* out = static_cast<char*>(buffer);
  if (!out || bufferLength == 0) return 0;
  out[0] = '\0';
  std::string value;
  const bool found = profile == HINI_USERPROFILE && application && key && readUserProfile(application, key, value);
  if (!found) value = defaultValue ? defaultValue : "";
  if (value.size() + 1 > bufferLength) return 0;
  std::memcpy(out, value.c_str(), value.size() + 1);
  return static_cast<ULONG>(value.size() + 1);
}
