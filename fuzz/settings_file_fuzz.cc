// Any bytes as a hand-edited settings.ini, opened as the programs open the
// store: parsing and every value rule. A file the store refuses is named in
// the message and left exactly as it was; a file it takes gives only values
// that pass their rules, and survives a change made with kvtsettings.
//
// The store lives in a private directory (under /dev/shm when there is one)
// with a fixed key, so that seeds with sealed PINs open.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "settings/dial_entry.h"
#include "settings/setting_name.h"
#include "settings/store.h"
#include "settings/store_paths.h"
#include "settings/value_rules.h"

namespace {

namespace fs = std::filesystem;
using fuzz::require;

// Not a secret: the key of a throw-away store that only this target uses.
constexpr std::array<unsigned char, 32> kFuzzKey = {
    0x6b, 0x76, 0x74, 0x64, 0x65, 0x6d, 0x6f, 0x2d, 0x66, 0x75, 0x7a, 0x7a, 0x2d, 0x6b, 0x65, 0x79,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};

void writeFile(const fs::path& path, std::string_view bytes, mode_t mode) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(out.good(), "Testdatei geschrieben");
  }
  ::chmod(path.c_str(), mode);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Scratch {
 public:
  Scratch() {
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    std::string pattern = (base / "kvt-settings-fuzz-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "Arbeitsverzeichnis angelegt");
    root_ = pattern;
    // The defaults are read only when there is no settings.ini, which never happens here.
    paths_ = settings::StorePaths::inDirectory(root_ / "kvtdemo", KVT_SHIPPED_DEFAULTS);
    fs::create_directory(paths_.directory);
    writeFile(paths_.keyFile, std::string_view(reinterpret_cast<const char*>(kFuzzKey.data()), kFuzzKey.size()),
              0600);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const settings::StorePaths& paths() const { return paths_; }

 private:
  fs::path root_;
  settings::StorePaths paths_;
};

Scratch& scratch() {
  static Scratch instance;
  return instance;
}

// Every plain value and opened PIN, by name: what a program can get out of
// the store.
struct Values {
  std::vector<std::string> names;
  std::vector<std::string> texts;
  friend bool operator==(const Values&, const Values&) = default;
};

Values readAll(const settings::Store& store) {
  Values values;
  values.names = store.names();
  for (const std::string& name : values.names) {
    const auto setting = settings::parseSettingName(name);
    require(setting.has_value(), "aufgeführte Namen sind Einstellungen");
    if (setting->kind == settings::SettingName::Kind::Pin) {
      std::array<char, 16> pin{};
      const settings::Status status = store.pin(name, pin);
      if (status.ok()) {
        const std::string opened(pin.data());
        require(settings::checkValue(*setting, opened).ok(), "eine geöffnete PIN hat 5 Ziffern");
        values.texts.push_back(opened);
      } else {
        require(status.code() == settings::Status::Code::PinUndecryptable ||
                    status.code() == settings::Status::Code::NotSet,
                "eine PIN öffnet sich, fehlt oder passt nicht zum Schlüssel");
        require(!status.message().empty(), "Meldung zur PIN");
        values.texts.push_back("?");
      }
      continue;
    }
    std::string value;
    const settings::Status status = store.value(name, value);
    require(status.ok() || status.code() == settings::Status::Code::NotSet, "aufgeführte Werte lesbar");
    if (status.ok()) require(settings::checkValue(*setting, value).ok(), "jeder Wert erfüllt seine Regel");
    values.texts.push_back(status.ok() ? value : "-");
  }
  return values;
}

void checkLookups(const settings::Store& store) {
  for (int number = 0; number <= settings::kMaxDialEntry + 1; ++number) {
    settings::DialEntry entry;
    const settings::Status status = store.dialEntry(number, entry);
    require(status.code() != settings::Status::Code::CorruptStore, "Wähleinträge beim Öffnen geprüft");
    if (status.ok() && entry.kind == settings::DialEntry::Kind::Tcp) {
      require(!entry.host.empty() && entry.port != 0, "Rechner und Port eines tcp-Eintrags");
    }
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    for (const char asked : {letter, static_cast<char>(letter - 'A' + 'a')}) {
      std::optional<fs::path> directory;
      require(store.drive(asked, directory).ok(), "Laufwerke lesbar");
      if (directory) require(directory->is_absolute(), "Laufwerke sind absolute Verzeichnisse");
    }
  }
  if (const auto base = store.profileString("QMTBTX", "QMTBASEDIR")) {
    require(base->size() <= settings::kMaxProfileBytes, "Profilwert passt in die Abfrage");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const settings::StorePaths& paths = scratch().paths();
  writeFile(paths.settingsFile, bytes, 0600);

  std::unique_ptr<settings::Store> store;
  const settings::Status opened = settings::Store::open(paths, store);
  require(readFile(paths.settingsFile) == bytes, "Öffnen lässt die Datei unverändert");
  if (!opened.ok()) {
    require(opened.code() == settings::Status::Code::CorruptStore, "eine unbrauchbare Datei heißt beschädigt");
    require(opened.message().find(paths.settingsFile.string()) != std::string::npos, "die Meldung nennt die Datei");
    require(store == nullptr, "kein Speicher aus einer beschädigten Datei");
    return 0;
  }

  const Values before = readAll(*store);
  checkLookups(*store);

  // A change through the store keeps everything else as it was.
  const settings::Status changed = store->set("dial.42", "tcp:fuzz.example:20000");
  require(changed.ok(), "ein gültiger Wert lässt sich setzen");
  std::unique_ptr<settings::Store> again;
  require(settings::Store::open(paths, again).ok(), "nach einer Änderung lesbar");
  std::string dial;
  require(again->value("dial.42", dial).ok() && dial == "tcp:fuzz.example:20000", "die Änderung steht darin");
  require(again->unset("dial.42").ok(), "die Änderung lässt sich zurücknehmen");
  std::unique_ptr<settings::Store> restored;
  require(settings::Store::open(paths, restored).ok(), "nach dem Zurücknehmen lesbar");
  if (std::find(before.names.begin(), before.names.end(), "dial.42") == before.names.end()) {
    require(readAll(*restored) == before, "alle übrigen Werte bleiben");
  }
  return 0;
}
