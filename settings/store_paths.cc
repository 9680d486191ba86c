#include "settings/store_paths.h"

#include <cstdlib>

#include "settings/paths.h"

namespace settings {

StorePaths StorePaths::inDirectory(const std::filesystem::path& directory,
                                   const std::filesystem::path& defaultsFile) {
  return {directory, directory / "settings.ini", directory / "secret.key", defaultsFile};
}

Status defaultStorePaths(StorePaths& out) {
  std::filesystem::path directory;
  if (Status status = userConfigDir(directory); !status.ok()) return status;
  std::filesystem::path defaults;
  if (const char* override = std::getenv("KVT_DEFAULTS"); override != nullptr && override[0] != '\0') {
    defaults = override;
  } else {
    if (Status status = shippedDataDir(defaults); !status.ok()) return status;
    defaults /= "defaults.ini";
  }
  out = StorePaths::inDirectory(directory, defaults);
  return {};
}

}  // namespace settings
