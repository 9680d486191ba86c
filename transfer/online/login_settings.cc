#include "transfer/online/login_settings.h"

#include <sodium.h>

#include <string>

#include "settings/store.h"

namespace uebpm {

namespace {
}

LoginSettings::~LoginSettings() { sodium_memzero(pin_.data(), pin_.size()); }

settings::Status LoginSettings::read(const settings::Store& store) {
  std::string account;
  settings::Status status = store.value("loginAccount", account);
  if (status.ok() && account.size() >= account_.size()) {
    status = {settings::Status::Code::InvalidValue, "Die Kontonummer loginAccount ist zu lang."};
  }
  if (status.ok()) status = store.pin("loginPin", pin_);
  if (!status.ok()) {
    sodium_memzero(pin_.data(), pin_.size());
    return status;
  }
  account.copy(account_.data(), account.size());
  account_[account.size()] = '\0';
  return status;
}

}  // namespace uebpm
