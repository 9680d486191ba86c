#pragma once
// Turns the OS/2-style decoder path a program passes to KvtOpen into a file
// on this system: backslashes separate, "X:" names a drive that maps to a
// directory, names match without regard to case, and a ".EXE" suffix may be
// missing on disk.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kvt {

struct KavrelPathContext {
  // The directory a drive letter stands for (from the settings), or nullopt
  // for the default.
  std::function<std::optional<std::filesystem::path>(char letter)> drive;
  std::filesystem::path defaultDriveRoot;  // holds the decoder's folder "kavrel/"
  std::filesystem::path currentDirectory;
  std::filesystem::path installDirectory;  // the folder that holds the decoder program
};

struct ResolvedPath {
  std::optional<std::filesystem::path> file;  // set when an executable file was found
  std::string looked;                          // where it was looked for, for the error text
};

ResolvedPath resolveKavrelPath(std::string_view os2Path, const KavrelPathContext& context);

}  // namespace kvt
