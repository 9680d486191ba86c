#include "kvt/decoder_settings.h"

#include <cstdlib>
#include <memory>
#include <system_error>

#include "kvt/install_dirs.h"
#include "settings/store.h"
#include "settings/store_paths.h"

namespace kvt {
namespace {

// The shipped defaults are looked for beside the running program. A program
// of its own that links the installed library may live anywhere, so then the
// defaults of the installation the library belongs to are taken.
void useInstalledDefaults(settings::StorePaths& paths) {
  const char* chosen = std::getenv("KVT_DEFAULTS");
  std::error_code ignored;
  if ((chosen != nullptr && *chosen != '\0') || std::filesystem::exists(paths.defaultsFile, ignored)) return;
  if (const std::filesystem::path decoder = decoderInstallDir(); !decoder.empty()) {
    paths.defaultsFile = sharedDataDir(decoder) / "defaults.ini";
  }
}

bool openStore(std::unique_ptr<settings::Store>& store, settings::Status* error) {
  settings::StorePaths paths;
  settings::Status status = settings::defaultStorePaths(paths);
  if (status.ok()) {
    useInstalledDefaults(paths);
    status = settings::Store::open(paths, store);
  }
  if (status.ok()) return true;
  if (error) *error = status;
  return false;
}

}  // namespace

std::optional<std::filesystem::path> driveDirectory(char letter, settings::Status* error) {
  std::unique_ptr<settings::Store> store;
  if (!openStore(store, error)) return std::nullopt;
  std::optional<std::filesystem::path> directory;
  if (const settings::Status status = store->drive(letter, directory); !status.ok()) {
    if (error) *error = status;
    return std::nullopt;
  }
  return directory;
}

std::optional<settings::DialEntry> dialEntry(unsigned number, settings::Status* error) {
  std::unique_ptr<settings::Store> store;
  if (!openStore(store, error)) return std::nullopt;
  settings::DialEntry entry;
  const settings::Status status = store->dialEntry(static_cast<int>(number), entry);
  if (status.code() == settings::Status::Code::NotSet || status.code() == settings::Status::Code::UnknownName) {
    return std::nullopt;
  }
  if (!status.ok()) {
    if (error) *error = status;
    return std::nullopt;
  }
  return entry;
}

bool decoderWindowWanted(settings::Status* error) {
  std::unique_ptr<settings::Store> store;
  if (!openStore(store, error)) return true;
  std::string value;
  if (const settings::Status status = store->value("decoder.window", value); !status.ok()) {
    if (error) *error = status;
    return true;
  }
  return value != "off";
}

std::string describe(const settings::DialEntry& entry) {
  switch (entry.kind) {
    case settings::DialEntry::Kind::Builtin: return "eingebauter Dienst";
    case settings::DialEntry::Kind::Tcp: return entry.host + ":" + std::to_string(entry.port);
    case settings::DialEntry::Kind::Exec: return entry.command;
  }
  return {};
}

}  // namespace kvt
