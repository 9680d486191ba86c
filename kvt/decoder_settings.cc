#include "kvt/decoder_settings.h"

#include <memory>

#include "cept/cp850.h"
#include "settings/store.h"

namespace kvt {
namespace {

bool openStore(std::unique_ptr<settings::Store>& store, SettingsError* error) {
  const settings::Status status = settings::Store::open(store);
  if (status.ok()) return true;
  if (error) error->message = cept::cp850::toUtf8(status.message());
  return false;
}

}  // namespace

std::optional<std::filesystem::path> driveDirectory(char letter, SettingsError* error) {
  std::unique_ptr<settings::Store> store;
  if (!openStore(store, error)) return std::nullopt;
  std::optional<std::filesystem::path> directory;
  if (const settings::Status status = store->drive(letter, directory); !status.ok()) {
    if (error) error->message = cept::cp850::toUtf8(status.message());
    return std::nullopt;
  }
  return directory;
}

std::optional<settings::DialEntry> dialEntry(unsigned number, SettingsError* error) {
  std::unique_ptr<settings::Store> store;
  if (!openStore(store, error)) return std::nullopt;
  settings::DialEntry entry;
  const settings::Status status = store->dialEntry(static_cast<int>(number), entry);
  if (status.code() == settings::Status::Code::NotSet || status.code() == settings::Status::Code::UnknownName) {
    return std::nullopt;
  }
  if (!status.ok()) {
    if (error) error->message = cept::cp850::toUtf8(status.message());
    return std::nullopt;
  }
  return entry;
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
