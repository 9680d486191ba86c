#pragma once
// Results across the module's borders: a code and a German message (UTF-8,
// for people), never an exception.

#include <optional>
#include <string>
#include <utility>

namespace datexj {

enum class ErrorCode {
  Ok = 0,
  Usage,         // bad command line
  AccountsFile,  // accounts file missing, unreadable or malformed
  AccountRule,   // an account that the rules of the file refuse
  Ledger,        // the ledger cannot be opened, read or written
  Network,       // listening socket or connection
  Io,            // other file or pipe I/O
  Internal,
};

class Status {
 public:
  Status() = default;
  static Status error(ErrorCode code, std::string message) { return Status(code, std::move(message)); }

  bool ok() const { return code_ == ErrorCode::Ok; }
  ErrorCode code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Status(ErrorCode code, std::string message) : code_(code), message_(std::move(message)) {}

  ErrorCode code_ = ErrorCode::Ok;
  std::string message_;
};

// A value or the status that explains why there is none.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Status status) : status_(std::move(status)) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace datexj
