#include "kvt/install_dirs.h"

#include <dlfcn.h>
#include <unistd.h>

#include <system_error>
#include <vector>

#include "settings/paths.h"

namespace kvt {
namespace fs = std::filesystem;
namespace {

constexpr const char* kDecoderName = "kavrel";
constexpr const char* kServiceName = "datexj";

bool isExecutable(const fs::path& file) {
  std::error_code error;
  return fs::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}

fs::path thisLibraryDir() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&decoderInstallDir), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code error;
  const fs::path file = fs::canonical(info.dli_fname, error);
  return error ? fs::path{} : file.parent_path();
}

}  // namespace

fs::path executableDir() {
  fs::path directory;
  return settings::executableDir(directory).ok() ? directory : fs::path{};
}

fs::path decoderInstallDir() {
  std::vector<fs::path> candidates;
  if (const fs::path lib = thisLibraryDir(); !lib.empty()) {
    candidates.push_back(lib / KVT_LIB_TO_DECODER_DIR);
    candidates.push_back(lib / KVT_BUILD_LIB_TO_DECODER_DIR);
  }
  if (const fs::path exe = executableDir(); !exe.empty()) {
    candidates.push_back(exe);  // the decoder program itself, or a program beside it
    candidates.push_back(exe / KVT_BIN_TO_DECODER_DIR);
  }
  candidates.push_back(KVT_INSTALLED_DECODER_DIR);
  for (const fs::path& dir : candidates) {
    if (isExecutable(dir / kDecoderName)) {
      std::error_code error;
      const fs::path canonical = fs::canonical(dir, error);
      return error ? dir.lexically_normal() : canonical;
    }
  }
  return {};
}

fs::path defaultDriveRoot() {
  const fs::path dir = decoderInstallDir();
  return dir.empty() ? fs::path{} : dir.parent_path();
}

fs::path sharedDataDir(const fs::path& decoderDir) {
  return (decoderDir / KVT_DECODER_TO_BIN_DIR / ".." / "share" / "kvtdemo").lexically_normal();
}

std::optional<fs::path> serviceProgram(const fs::path& decoderDir) {
  const fs::path candidates[] = {
      decoderDir / KVT_DECODER_TO_BIN_DIR / kServiceName,
      decoderDir / kServiceName,
      fs::path(KVT_INSTALLED_BIN_DIR) / kServiceName,
  };
  for (const fs::path& file : candidates) {
    if (isExecutable(file)) return file.lexically_normal();
  }
  return std::nullopt;
}

}  // namespace kvt
