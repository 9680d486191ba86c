#pragma once
// The key that seals the PINs in the settings file (libsodium secretbox).
//
// The key file holds the 32 raw key bytes and must be a regular file of the
// current user that nobody else may read or write (mode 0600 or stricter).
// A sealed PIN is stored as "secretbox:" + Base64(nonce | box); the box holds
// "NAME=PIN", so a sealed value copied under another name does not open.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "settings/status.h"

namespace settings {

class SecretKey {
 public:
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
  ~SecretKey();

  static Status load(const std::filesystem::path& file, std::unique_ptr<SecretKey>& out);
  // Loads the key file, or creates it with a fresh random key when there is
  // none. An existing file is never replaced.
  static Status loadOrCreate(const std::filesystem::path& file, std::unique_ptr<SecretKey>& out);

  // Empty when name and PIN together exceed the few bytes a PIN needs.
  std::string seal(std::string_view name, std::string_view pin) const;
  // Writes the PIN and a NUL into out. False when the text does not open with
  // this key, belongs to another name, or the PIN does not fit.
  bool unseal(std::string_view name, std::string_view sealed, std::span<char> out) const;

  // True when text has the form of a sealed value (it may still not open).
  static bool looksSealed(std::string_view text);

 private:
  SecretKey();

  unsigned char* key_;  // guarded libsodium memory, wiped when freed
};

}  // namespace settings
