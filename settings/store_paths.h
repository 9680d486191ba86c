#pragma once
// The files of the settings store.

#include <filesystem>

#include "settings/status.h"

namespace settings {

struct StorePaths {
  std::filesystem::path directory;     // mode 0700 when the store creates it
  std::filesystem::path settingsFile;  // settings.ini
  std::filesystem::path keyFile;       // secret.key, mode 0600
  std::filesystem::path defaultsFile;  // shipped defaults.ini, read-only

  static StorePaths inDirectory(const std::filesystem::path& directory, const std::filesystem::path& defaultsFile);
};

// The user's store: $XDG_CONFIG_HOME/kvtdemo (default ~/.config/kvtdemo),
// seeded from <exe dir>/../share/kvtdemo/defaults.ini, or from the file that
// the environment variable KVT_DEFAULTS names.
Status defaultStorePaths(StorePaths& out);

}  // namespace settings
