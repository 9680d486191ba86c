#pragma once
// Cuts a CEPT byte stream into items for a ParserHandler. Incremental: the
// bytes may arrive in any chunks, a sequence may span chunks, and the items
// reported are the same. Never fails: a byte that breaks a sequence abandons
// it and is then taken on its own; memory is fixed and every byte is
// consumed in bounded time.

#include <cstdint>
#include <span>

#include "cept/parser_handler.h"

namespace cept {

class Parser {
 public:
  explicit Parser(ParserHandler& handler) : handler_(handler) {}

  void feed(std::span<const std::uint8_t> bytes);
  // Forgets a sequence in progress.
  void reset();

 private:
  enum class State : std::uint8_t {
    Ground,
    Escape,
    Csi,
    Repeat,
    Us,
    UsColumn,
    UsDefinition,
    UsReset,
    UsServiceRow,
    UsFormat,
    UsFormatWrap,
  };

  // Handles one byte outside Ground; false when the byte ended the sequence
  // without being consumed and must be taken again in Ground.
  bool sequenceByte(std::uint8_t byte);
  void groundControl(std::uint8_t byte);
  void escapeByte(std::uint8_t byte);
  bool csiByte(std::uint8_t byte);

  ParserHandler& handler_;
  State state_ = State::Ground;
  std::uint8_t row_ = 0;
  bool twentyRows_ = false;
  EscapeSequence escape_;
  CsiSequence csi_;
};

}  // namespace cept
