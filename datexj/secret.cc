#include "datexj/secret.h"

#include <sodium.h>

#include <mutex>

namespace datexj {

Status initialiseCrypto() {
  static std::once_flag once;
  static int result = -1;
  std::call_once(once, [] { result = sodium_init(); });
  if (result < 0) return Status::error(ErrorCode::Internal, "Die Kryptobibliothek libsodium lässt sich nicht starten.");
  return {};
}

Result<std::string> hashSecret(std::string_view secret) {
  if (auto status = initialiseCrypto(); !status.ok()) return status;
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN) != 0) {
    return Status::error(ErrorCode::Internal, "Der Hash einer Geheimzahl lässt sich nicht berechnen (zu wenig Speicher).");
  }
  return std::string(hash);
}

bool secretMatches(std::string_view hash, std::string_view secret) {
  if (!initialiseCrypto().ok() || !isSecretHash(hash)) return false;
  const std::string terminated(hash);  // the library wants a C string
  return crypto_pwhash_str_verify(terminated.c_str(), secret.data(), secret.size()) == 0;
}

bool isSecretHash(std::string_view text) {
  return text.size() < crypto_pwhash_STRBYTES && text.starts_with(crypto_pwhash_STRPREFIX) &&
         text.find_first_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace datexj
