#pragma once
// The account number and PIN typed at the bank's login and at the
// confirmation of every transfer, read from the settings store for one run.
// The PIN is opened only into this object's memory and wiped with it; it is
// never shown or written anywhere.

#include <array>

#include "settings/status.h"

namespace settings {
class Store;
}  // namespace settings

namespace uebpm {

class LoginSettings {
 public:
  LoginSettings() = default;
  ~LoginSettings();
  LoginSettings(const LoginSettings&) = delete;
  LoginSettings& operator=(const LoginSettings&) = delete;

  // The store's message (German, naming its file) when it cannot be read.
  settings::Status read(const settings::Store& store);

  const char* account() const { return account_.data(); }
  const char* pin() const { return pin_.data(); }

 private:
  std::array<char, 64> account_{};
  std::array<char, 64> pin_{};
};

}  // namespace uebpm
