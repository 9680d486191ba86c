#pragma once
// The result of an operation that can fail, the same in every module: a code
// from the module's own list (whose first value is Ok) and a message for
// people, in German and UTF-8. Modules throw nothing across their borders;
// callers test ok() and show message(), converting it only where it leaves
// the program in another code set.

#include <optional>
#include <string>
#include <utility>

namespace kvt {

template <class CodeEnum>
class Status {
 public:
  using Code = CodeEnum;

  Status() = default;
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}
  static Status error(Code code, std::string message) { return Status(code, std::move(message)); }

  bool ok() const { return code_ == Code::Ok; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Code code_ = Code::Ok;
  std::string message_;
};

// A value, or the status that explains why there is none.
template <class T, class CodeEnum>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}                   // NOLINT: implicit by design
  Result(Status<CodeEnum> status) : status_(std::move(status)) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  const Status<CodeEnum>& status() const { return status_; }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  Status<CodeEnum> status_;
};

}  // namespace kvt
