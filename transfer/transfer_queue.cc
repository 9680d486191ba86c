#include "transfer/transfer_queue.h"

#include <fmt/format.h>

#include "cp850/literal.h"

namespace uebpm {

namespace {

using namespace cp850::literals;
using Change = os2::ListSource::Change;

std::string headerLine(std::int32_t number) { return fmt::format("{}{} ---------", "--- Überweisung : "_cp850, number); }

QueuedTransfer queued(std::int32_t number, const TransferRecord& record) {
  QueuedTransfer transfer{number, record};
  copyText(transfer.record.bankCode, sizeof transfer.record.bankCode, kBankCode);
  return transfer;
}

}  // namespace

TransferQueue transferQueue;

std::size_t TransferQueue::lineCountLocked() const {
  return transfers_.size() * kLinesPerTransfer - static_cast<std::size_t>(takenLines_);
}

std::size_t TransferQueue::lineCount() const {
  std::lock_guard lock(mutex_);
  return lineCountLocked();
}

std::string TransferQueue::line(std::size_t index) const {
  std::lock_guard lock(mutex_);
  if (index >= lineCountLocked()) return {};
  const std::size_t at = index + static_cast<std::size_t>(takenLines_);
  const QueuedTransfer& transfer = transfers_[at / kLinesPerTransfer];
  const int k = static_cast<int>(at % kLinesPerTransfer);
  if (k == 0) return headerLine(transfer.number);
  return recordField(transfer.record, k - 1);
}

bool TransferQueue::removeLine(std::size_t index) {
  {
    std::lock_guard lock(mutex_);
    if (index != 0 || transfers_.empty()) return false;
    if (++takenLines_ == kLinesPerTransfer) {
      transfers_.pop_front();
      takenLines_ = 0;
    }
  }
  changed({Change::Kind::Removed, 0, 1});
  return true;
}

void TransferQueue::removeAll() {
  {
    std::lock_guard lock(mutex_);
    transfers_.clear();
    takenLines_ = 0;
  }
  changed({Change::Kind::Reset, 0, 0});
}

void TransferQueue::append(std::int32_t number, const TransferRecord& record) {
  putBack(queued(number, record));
}

void TransferQueue::appendAll(std::int32_t firstNumber, const std::vector<TransferRecord>& records) {
  if (records.empty()) return;
  std::size_t first = 0;
  {
    std::lock_guard lock(mutex_);
    first = lineCountLocked();
    std::int32_t number = firstNumber;
    for (const TransferRecord& record : records) transfers_.push_back(queued(number++, record));
  }
  changed({Change::Kind::Inserted, first, records.size() * kLinesPerTransfer});
}

void TransferQueue::putBack(const QueuedTransfer& transfer) {
  std::size_t first = 0;
  {
    std::lock_guard lock(mutex_);
    first = lineCountLocked();
    transfers_.push_back(transfer);
  }
  changed({Change::Kind::Inserted, first, kLinesPerTransfer});
}

bool TransferQueue::removeLast() {
  std::size_t first = 0;
  std::size_t count = 0;
  {
    std::lock_guard lock(mutex_);
    if (transfers_.empty()) return false;
    const std::size_t lines = lineCountLocked();
    count = transfers_.size() == 1 ? lines : kLinesPerTransfer;
    first = lines - count;
    transfers_.pop_back();
    if (transfers_.empty()) takenLines_ = 0;
  }
  changed({Change::Kind::Removed, first, count});
  return true;
}

std::optional<QueuedTransfer> TransferQueue::first() const {
  std::lock_guard lock(mutex_);
  if (transfers_.empty()) return std::nullopt;
  return transfers_.front();
}

void TransferQueue::forEach(const std::function<void(const QueuedTransfer&)>& visit) const {
  std::lock_guard lock(mutex_);
  for (const QueuedTransfer& transfer : transfers_) visit(transfer);
}

std::size_t TransferQueue::size() const {
  std::lock_guard lock(mutex_);
  return transfers_.size();
}

}  // namespace uebpm
