#include "datexj/access_guard.h"

namespace datexj {

Result<bool> MemoryGuard::isLocked(std::string_view account) {
  std::lock_guard lock(mutex_);
  return locked_.contains(account);
}

Result<int> MemoryGuard::addWrongEntry(std::string_view account) {
  std::lock_guard lock(mutex_);
  auto [entry, added] = wrong_.try_emplace(std::string(account), 0);
  return ++entry->second;
}

Status MemoryGuard::clearWrongEntries(std::string_view account) {
  std::lock_guard lock(mutex_);
  if (const auto entry = wrong_.find(account); entry != wrong_.end()) wrong_.erase(entry);
  return {};
}

Status MemoryGuard::lock(std::string_view account) {
  std::lock_guard lock(mutex_);
  locked_.emplace(account);
  return {};
}

Result<bool> MemoryGuard::tanUsed(std::string_view account, std::string_view tanHash) {
  std::lock_guard lock(mutex_);
  return usedTans_.contains({std::string(account), std::string(tanHash)});
}

void MemoryGuard::markTanUsed(std::string_view account, std::string_view tanHash) {
  std::lock_guard lock(mutex_);
  usedTans_.emplace(std::string(account), std::string(tanHash));
}

bool MemoryGuard::unlock(std::string_view account) {
  std::lock_guard lock(mutex_);
  if (const auto entry = wrong_.find(account); entry != wrong_.end()) wrong_.erase(entry);
  const auto locked = locked_.find(account);
  if (locked == locked_.end()) return false;
  locked_.erase(locked);
  return true;
}

}  // namespace datexj
