#pragma once
// Where per-user files and shipped data live (XDG base directories, and the
// share/kvtdemo folder beside the running program's bin/ folder).

#include <filesystem>

#include "settings/status.h"

namespace settings {

// $XDG_CONFIG_HOME/kvtdemo, or ~/.config/kvtdemo. A relative XDG value is
// ignored, as the XDG rules require.
Status userConfigDir(std::filesystem::path& out);

// $XDG_DATA_HOME/kvtdemo, or ~/.local/share/kvtdemo.
Status userDataDir(std::filesystem::path& out);

// The folder of the running executable, from /proc/self/exe.
Status executableDir(std::filesystem::path& out);

// <exe dir>/../share/kvtdemo: shipped read-only data, in the build tree as
// after installation.
Status shippedDataDir(std::filesystem::path& out);

}  // namespace settings
