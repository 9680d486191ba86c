#pragma once
// Where datexj finds its files: shipped data beside the program
// (<exe dir>/../share/kvtdemo, in the build tree as after installation) and
// the user's own files under $XDG_DATA_HOME/kvtdemo.

#include <filesystem>

#include "datexj/status.h"

namespace datexj {

inline constexpr const char* kAccountsFileName = "datexj-accounts.txt";
inline constexpr const char* kLedgerFileName = "ledger.sqlite";

std::filesystem::path executableDirectory();
std::filesystem::path shippedDataDirectory();
// $XDG_DATA_HOME/kvtdemo, or ~/.local/share/kvtdemo; not created here.
Result<std::filesystem::path> userDataDirectory();

// Creates the directory and its missing parents, readable by the user only.
Status createPrivateDirectory(const std::filesystem::path& directory);

// The accounts file in force: the given one, else the user's copy when
// there is one, else the shipped file.
Result<std::filesystem::path> accountsFileInForce(const std::filesystem::path& given);
Result<std::filesystem::path> defaultLedgerPath();

}  // namespace datexj
