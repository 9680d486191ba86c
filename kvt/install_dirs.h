#pragma once
// Where the decoder program and the built-in service live. The build tree
// has the same layout as an installation (bin/, lib/, libexec/kvtdemo/kavrel/),
// so both are found relative to the running code.

#include <filesystem>
#include <optional>

namespace kvt {

// The folder that holds the decoder program "kavrel"; empty when none is found.
std::filesystem::path decoderInstallDir();

// The default directory for every drive letter: it holds the decoder's
// folder, so "E:\KAVREL\KAVREL.EXE" leads to the decoder program.
std::filesystem::path defaultDriveRoot();

// The built-in service program, looked for from the decoder program's folder.
std::optional<std::filesystem::path> serviceProgram(const std::filesystem::path& decoderDir);

// The shipped data (share/kvtdemo) of the installation the decoder program
// belongs to.
std::filesystem::path sharedDataDir(const std::filesystem::path& decoderDir);

// The directory of the running executable.
std::filesystem::path executableDir();

}  // namespace kvt
