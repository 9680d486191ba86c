#include "datexj/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "settings/paths.h"

namespace datexj {

// The folders are the settings module's, so that every program agrees on
// them; its messages are code page 850, the service's are UTF-8.
std::filesystem::path executableDirectory() {
  std::filesystem::path directory;
  if (settings::executableDir(directory).ok()) return directory;
  std::error_code error;
  return std::filesystem::current_path(error);
}

std::filesystem::path shippedDataDirectory() {
  return (executableDirectory() / ".." / "share" / "kvtdemo").lexically_normal();
}

Result<std::filesystem::path> userDataDirectory() {
  std::filesystem::path directory;
  if (const settings::Status status = settings::userDataDir(directory); !status.ok()) {
    return Status::error(ErrorCode::Io, status.message());
  }
  return directory;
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
