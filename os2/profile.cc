#include "os2/profile.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "settings/store.h"

namespace {

enum class Lookup { Found, Missing, StoreError };

// The user profile is the profile section of the settings store, read
// afresh on every query so that a change through kvtsettings counts at once.
Lookup readUserProfile(const char* application, const char* key, std::string& value) {
  std::unique_ptr<settings::Store> store;
  if (!settings::Store::open(store).ok()) return Lookup::StoreError;
  std::optional<std::string> stored = store->profileString(application, key);
  if (!stored) return Lookup::Missing;
  value = std::move(*stored);
  return Lookup::Found;
}

}  // namespace

ULONG PrfQueryProfileString(HINI profile, PCSZ application, PCSZ key, PCSZ defaultValue, PVOID buffer,
                            ULONG bufferLength) {
  auto* out = static_cast<char*>(buffer);
  if (!out || bufferLength == 0) return 0;
  out[0] = '\0';
  if (profile != HINI_USERPROFILE || !application || !key) return 0;
  std::string value;
  switch (readUserProfile(application, key, value)) {
    case Lookup::Found:
      break;
    case Lookup::Missing:
      value = defaultValue ? defaultValue : "";
      break;
    case Lookup::StoreError:
      return 0;
  }
  if (value.size() + 1 > bufferLength || value.find('\0') != std::string::npos) return 0;
  std::memcpy(out, value.c_str(), value.size() + 1);
  return static_cast<ULONG>(value.size() + 1);
}
