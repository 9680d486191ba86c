#pragma once
// PINs and TANs are kept only as salted password hashes. The service is a
// stand-in, so the hash runs at libsodium's minimum limits: enough to keep
// the accounts file from showing the numbers, cheap enough for many logins.

#include <string>
#include <string_view>

#include "datexj/status.h"

namespace datexj {

// Makes sure libsodium is ready; safe to call from any thread, any number of times.
Status initialiseCrypto();

// A crypto_pwhash string ("$argon2id$…") with a fresh random salt.
Result<std::string> hashSecret(std::string_view secret);

bool secretMatches(std::string_view hash, std::string_view secret);

// True for a string that looks like what hashSecret makes.
bool isSecretHash(std::string_view text);

}  // namespace datexj
