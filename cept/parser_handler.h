#pragma once
// What the parser reports: the CEPT byte stream cut into its items. The
// parser knows the shapes of the sequences, nothing of their effect.

#include <cstdint>
#include <span>

namespace cept {

// A control sequence CSI P* I* F. Parameters are the decimal numbers between
// the separators 3B; private marks 3A/3C–3F make it one the decoder ignores.
struct CsiSequence {
  static constexpr int kMaxParameters = 4;
  static constexpr int kMaxIntermediates = 2;

  int parameters[kMaxParameters] = {};
  int parameterCount = 0;  // 0 when there are no parameter bytes
  std::uint8_t intermediates[kMaxIntermediates] = {};
  int intermediateCount = 0;
  std::uint8_t final = 0;
  bool malformed = false;  // overlong, private or out-of-order bytes
};

struct EscapeSequence {
  static constexpr int kMaxIntermediates = 3;
  std::uint8_t intermediates[kMaxIntermediates] = {};
  int intermediateCount = 0;
  std::uint8_t final = 0;
  bool malformed = false;
};

enum class ResetKind : std::uint8_t { FullSerial, FullParallel, LimitedSerial, LimitedParallel };

class ParserHandler {
 public:
  virtual ~ParserHandler() = default;

  // A run of graphic bytes (20–7F, A0–FF) outside any sequence.
  virtual void graphics(std::span<const std::uint8_t> bytes) = 0;
  // A C0 control of one byte (not NUL, link-level bytes, ESC, US or RPT).
  virtual void control(std::uint8_t code) = 0;
  // A C1 control 80–9F other than CSI, also from its 7-bit form ESC 40–5F.
  virtual void c1(std::uint8_t code) = 0;
  // RPT with its count of extra copies (0–63).
  virtual void repeat(int count) = 0;
  virtual void escape(const EscapeSequence& sequence) = 0;
  virtual void csi(const CsiSequence& sequence) = 0;
  // US r c: row and column as sent, 1-based (0–63 before clamping).
  virtual void cursorAddress(int row, int column) = 0;
  // US 2D with its optional bytes; sent again as each optional byte arrives.
  virtual void format(bool twentyRows, bool wrapOff) = 0;
  virtual void reset(ResetKind kind) = 0;
  // US 2F 40 r (row as sent, 1-based) and US 2F 4F.
  virtual void serviceJump(int row) = 0;
  virtual void serviceReturn() = 0;
  // A definition US 20–3F (other than 2D and 2F) and its data bytes 20–7F.
  virtual void definitionBegin(std::uint8_t kind) = 0;
  virtual void definitionData(std::span<const std::uint8_t> bytes) = 0;
  virtual void definitionEnd() = 0;
};

}  // namespace cept
