#pragma once
// The result of the renderer's operations that touch the outside world
// (fonts, files). Drawing itself cannot fail; messages are German, UTF-8.

#include <cstdint>
#include <string>
#include <utility>

namespace render {

class Status {
 public:
  enum class Code : std::uint8_t {
    Ok = 0,
    FontMissing = 1,  // a font file could not be loaded
    WriteFailed = 2,  // a picture file could not be written
    BadArgument = 3,  // e.g. an empty file name
  };

  Status() = default;
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}

  bool ok() const { return code_ == Code::Ok; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Code code_ = Code::Ok;
  std::string message_;
};

}  // namespace render
