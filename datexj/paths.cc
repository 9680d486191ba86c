#include "datexj/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

namespace datexj {

std::filesystem::path executableDirectory() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path(error) : exe.parent_path();
}

std::filesystem::path shippedDataDirectory() {
  return (executableDirectory() / ".." / "share" / "kvtdemo").lexically_normal();
}

Result<std::filesystem::path> userDataDirectory() {
  // The XDG rules ignore a relative path in the variable.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    return std::filesystem::path(xdg) / "kvtdemo";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') {
    return Status::error(ErrorCode::Io, "Weder XDG_DATA_HOME noch HOME nennen ein Verzeichnis für die Daten.");
  }
  return std::filesystem::path(home) / ".local" / "share" / "kvtdemo";
}

Status createPrivateDirectory(const std::filesystem::path& directory) {
  std::filesystem::path partial;
  for (const auto& part : directory) {
    partial /= part;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return Status::error(ErrorCode::Io, fmt::format("Das Verzeichnis {} lässt sich nicht anlegen: {}",
                                                      partial.string(), std::strerror(errno)));
    }
  }
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) {
    return Status::error(ErrorCode::Io, fmt::format("{} ist kein Verzeichnis.", directory.string()));
  }
  return {};
}

Result<std::filesystem::path> accountsFileInForce(const std::filesystem::path& given) {
  if (!given.empty()) return given;
  auto user = userDataDirectory();
  if (user.ok()) {
    const auto own = user.value() / kAccountsFileName;
    std::error_code error;
    if (std::filesystem::exists(own, error)) return own;
  }
  return shippedDataDirectory() / kAccountsFileName;
}

Result<std::filesystem::path> defaultLedgerPath() {
  auto user = userDataDirectory();
  if (!user.ok()) return user.status();
  return user.value() / kLedgerFileName;
}

}  // namespace datexj
