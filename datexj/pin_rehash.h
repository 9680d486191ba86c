#pragma once
// Writes stronger PIN hashes back into the accounts file, so that hashes
// made with older, weaker limits are replaced as their owners log in.

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "datexj/session.h"
#include "datexj/status.h"

namespace datexj {

class PinRehasher {
 public:
  explicit PinRehasher(std::filesystem::path accountsFile) : file_(std::move(accountsFile)) {}

  // Replaces the account's PIN hash in the file when the file still holds
  // the old one; ok also when there is nothing to replace. The service keeps
  // the hashes it read at its start, so an account is written once per run.
  Status store(const RehashedPin& pin);

 private:
  std::mutex mutex_;
  std::filesystem::path file_;
  std::set<std::string> stored_;
};

}  // namespace datexj
