#include "kvt/kavrel/session_log.h"

#include <chrono>
#include <ctime>

#include "cp850/cp850.h"

namespace kvt {

SessionLog::~SessionLog() {
  if (file_) std::fclose(file_);
}

bool SessionLog::open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "ae");
  return file_ != nullptr;
}

std::string SessionLog::maskedKey(std::uint8_t cp850) {
  if (cp850 >= '0' && cp850 <= '9') return "\xE2\x80\xA2";  // •
  if (cp850 < 0x20) return "<" + std::to_string(cp850) + ">";
  return cp850::toUtf8(std::string(1, static_cast<char>(cp850)));
}

void SessionLog::note(std::string_view text) { line('-', text); }
void SessionLog::key(std::string_view description) { line('>', description); }

void SessionLog::page(std::uint64_t dcts, std::string_view utf8Text) {
  line('<', "Seite " + std::to_string(dcts));
  if (!file_) return;
  std::size_t start = 0;
  while (start < utf8Text.size()) {
    std::size_t end = utf8Text.find('\n', start);
    if (end == std::string_view::npos) end = utf8Text.size();
    std::string_view row = utf8Text.substr(start, end - start);
    while (!row.empty() && row.back() == ' ') row.remove_suffix(1);
    if (!row.empty()) std::fprintf(file_, "    | %.*s\n", static_cast<int>(row.size()), row.data());
    start = end + 1;
  }
  std::fflush(file_);
}

void SessionLog::line(char direction, std::string_view text) {
  if (!file_) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  std::fprintf(file_, "%s.%03d %c %.*s\n", stamp, static_cast<int>(millis), direction, static_cast<int>(text.size()),
               text.data());
  std::fflush(file_);
}

}  // namespace kvt
