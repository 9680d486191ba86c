#pragma once
// The names of the settings and where each one stands in the INI file.
//
//   loginAccount, loginPin, confirmAccount, confirmPin   [bank]
//   drive.A … drive.Z                                    [drive]   key: the letter
//   dial.1 … dial.99                                     [dial]    key: the number
//   profile.QMTBTX.QMTBASEDIR                            [profile.QMTBTX]  key: QMTBASEDIR

#include <optional>
#include <string>
#include <string_view>

namespace settings {

struct SettingName {
  enum class Kind { Account, Pin, Drive, Dial, Profile };

  Kind kind;
  std::string section;
  std::string key;

  // The name as the user writes it ("drive.E", "dial.1", …).
  std::string text() const;
  // Order in which settings are listed: bank settings, drives, dial entries, profile.
  bool listsBefore(const SettingName& other) const;
};

inline constexpr int kMaxDialEntry = 99;

// nullopt for a name that is no setting. A drive letter may be given in
// lower case; "dial.01" is not a name.
std::optional<SettingName> parseSettingName(std::string_view name);

// The setting that an INI entry stands for, nullopt if none.
std::optional<SettingName> settingForEntry(std::string_view section, std::string_view key);

}  // namespace settings
