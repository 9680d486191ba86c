#pragma once
// The decoder's session log for diagnosis: keys going up, pages coming down.
// A typed digit is logged as a placeholder: the decoder cannot tell a PIN
// from an amount, so no digit is ever kept in the clear.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kvt {

class SessionLog {
 public:
  SessionLog() = default;
  ~SessionLog();
  SessionLog(const SessionLog&) = delete;
  SessionLog& operator=(const SessionLog&) = delete;

  // Appends to the file; false (with errno set) when it cannot be opened.
  bool open(const std::string& path);
  bool isOpen() const { return file_ != nullptr; }

  void note(std::string_view text);
  void key(std::string_view description);  // already masked
  void page(std::uint64_t dcts, std::string_view utf8Text);

  // How a typed character appears in the log and in the decoder's window.
  static std::string maskedKey(std::uint8_t cp850);

 private:
  void line(char direction, std::string_view text);
  std::FILE* file_ = nullptr;
};

}  // namespace kvt
