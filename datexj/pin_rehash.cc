#include "datexj/pin_rehash.h"

#include "datexj/accounts.h"

namespace datexj {

Status PinRehasher::store(const RehashedPin& pin) {
  std::lock_guard lock(mutex_);
  if (stored_.contains(pin.account)) return {};
  auto accounts = Accounts::load(file_);
  if (!accounts.ok()) return accounts.status();
  if (accounts->replacePinHash(pin.account, pin.oldHash, pin.newHash)) {
    if (auto status = accounts->save(file_); !status.ok()) return status;
  }
  stored_.insert(pin.account);
  return {};
}

}  // namespace datexj
