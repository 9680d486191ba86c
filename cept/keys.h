#pragma once
// Keys sent upstream, from the terminal to the host: the start key (INI),
// the send key (TER) and characters. A key is what one press of the user's
// keyboard sends; an SS2-composed letter is one key of two or three bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cept {

struct Key {
  enum class Kind : std::uint8_t {
    Start,      // INI, the '*' key
    Send,       // TER, the '#' key
    Character,  // a printable character; value is its CP850 byte
    Control,    // a cursor or editing control (value 08–0D)
    Unknown,    // bytes that form no key the host knows (value: first byte)
  };
  Kind kind;
  std::uint8_t value = 0;

  friend bool operator==(const Key&, const Key&) = default;
};

// Upstream bytes for typing one CP850 character. nullopt when CEPT cannot
// carry it (most control bytes, CP850 box graphics and the like).
std::optional<std::string> encodeCharacterKey(std::uint8_t cp850);
std::string encodeStartKey();
std::string encodeSendKey();

// Host side: splits the upstream byte stream into keys, one byte at a time.
class KeyReader {
 public:
  // Appends the keys that this byte completes (none, one, or two when a
  // broken composition has to give way to the byte after it).
  void push(std::uint8_t byte, std::vector<Key>& keys);
  // True while a composed key is incomplete.
  bool pending() const { return state_ != State::Idle; }

 private:
  enum class State : std::uint8_t { Idle, AfterSs2, AfterDiacritic };
  State state_ = State::Idle;
  std::uint8_t diacritic_ = 0;
};

}  // namespace cept
