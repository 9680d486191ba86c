#pragma once
// When has the page called up by the typed keys arrived? Keys and DCTs are
// counted from the end of the first page after dialling. A host that answers
// every key with exactly one DCT is in step once as many DCTs as keys have
// arrived; other hosts end a page with a DCT and, after it, a few bytes that
// set up the input line, so there the page is complete at the first DCT after
// the last key followed by a short quiet time.

#include <chrono>
#include <cstdint>
#include <optional>


namespace kvt {

// PerKey: one DCT answers every key. Page: a page ends with a DCT and quiet.
enum class PageSync : std::uint8_t { PerKey, Page };

class PageSyncCounter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PageSyncCounter(PageSync mode, std::chrono::milliseconds quiet = std::chrono::milliseconds(250))
      : mode_(mode), quiet_(quiet) {}

  // The first page has arrived: counting starts.
  void start(Clock::time_point now);
  void keySent();
  void received(std::uint64_t dcts, Clock::time_point now);

  struct Wait {
    std::uint64_t keys;  // the keys typed when the wait began
  };
  // nullopt when no key was typed since the last completed wait: such a wait
  // is over at once.
  std::optional<Wait> beginWait() const;
  bool complete(const Wait& wait, Clock::time_point now) const;
  // When to look again for a wait that is not complete (quiet-time hosts).
  std::optional<Clock::time_point> recheckAt(const Wait& wait) const;
  void finished(const Wait& wait);

  std::uint64_t keys() const { return keys_; }
  std::uint64_t dcts() const { return dcts_; }

 private:
  PageSync mode_;
  std::chrono::milliseconds quiet_;
  std::uint64_t keys_ = 0;
  std::uint64_t dcts_ = 0;
  std::uint64_t keysAtLastWait_ = 0;
  bool dctSinceLastKey_ = false;
  Clock::time_point lastByte_{};
};

}  // namespace kvt
