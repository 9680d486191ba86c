#include "kvt/frame.h"

#include <algorithm>
#include <utility>

namespace kvt {
namespace {

constexpr std::uint8_t kRequestTag = 0x51;   // 'Q'
constexpr std::uint8_t kResponseTag = 0x52;  // 'R'
// Longest text a frame may carry, so that every frame fits kMaxFrameSize.
constexpr std::size_t kMaxText = kMaxFrameSize - 16;

class Writer {
 public:
  void u8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v & 0xFF));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v & 0xFFFF));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void text(std::string_view t) {
    const auto length = static_cast<std::uint16_t>(std::min(t.size(), kMaxText));
    u16(length);
    out_.append(t.substr(0, length));
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool u8(std::uint8_t& v) {
    if (pos_ + 1 > in_.size()) return false;
    v = static_cast<std::uint8_t>(in_[pos_++]);
    return true;
  }
  bool u16(std::uint16_t& v) {
    std::uint8_t lo = 0, hi = 0;
    if (!u8(lo) || !u8(hi)) return false;
    v = static_cast<std::uint16_t>(lo | (hi << 8));
    return true;
  }
  bool u32(std::uint32_t& v) {
    std::uint16_t lo = 0, hi = 0;
    if (!u16(lo) || !u16(hi)) return false;
    v = lo | (static_cast<std::uint32_t>(hi) << 16);
    return true;
  }
  bool text(std::string& t) {
    std::uint16_t length = 0;
    if (!u16(length) || length > kMaxText || pos_ + length > in_.size()) return false;
    t.assign(in_.substr(pos_, length));
    pos_ += length;
    return true;
  }
  bool atEnd() const { return pos_ == in_.size(); }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
};

bool validOperation(std::uint8_t op) { return op >= 1 && op <= 10; }
bool validKeyKind(std::uint8_t kind) { return kind >= 1 && kind <= 3; }

}  // namespace

std::string encode(const Request& request) {
  Writer w;
  w.u8(kRequestTag);
  w.u8(static_cast<std::uint8_t>(request.operation));
  w.u32(request.id);
  switch (request.operation) {
    case Operation::Hello:
      w.u16(request.number);
      w.text(request.text);
      break;
    case Operation::Connect:
    case Operation::Wait:
    case Operation::ReadAnsi:
      w.u16(request.number);
      break;
    case Operation::SavePicture:
    case Operation::ConnectHost:
      w.text(request.text);
      break;
    case Operation::Key:
      w.u8(static_cast<std::uint8_t>(request.keyKind));
      w.u8(request.character);
      break;
    case Operation::ReadText:
      w.u8(request.row0);
      w.u8(request.col0);
      w.u8(request.row1);
      w.u8(request.col1);
      break;
    case Operation::Disconnect:
    case Operation::Terminate:
      break;
  }
  return w.take();
}

std::string encode(const Response& response) {
  Writer w;
  w.u8(kResponseTag);
  w.u32(response.id);
  w.u16(response.code);
  w.text(response.text);
  return w.take();
}

std::optional<Request> decodeRequest(std::string_view packet) {
  if (packet.size() > kMaxFrameSize) return std::nullopt;
  Reader r(packet);
  std::uint8_t tag = 0, op = 0;
  Request request;
  if (!r.u8(tag) || tag != kRequestTag || !r.u8(op) || !validOperation(op) || !r.u32(request.id)) return std::nullopt;
  request.operation = static_cast<Operation>(op);
  bool ok = true;
  switch (request.operation) {
    case Operation::Hello:
      ok = r.u16(request.number) && r.text(request.text);
      break;
    case Operation::Connect:
    case Operation::Wait:
    case Operation::ReadAnsi:
      ok = r.u16(request.number);
      break;
    case Operation::SavePicture:
    case Operation::ConnectHost:
      ok = r.text(request.text);
      break;
    case Operation::Key: {
      std::uint8_t kind = 0;
      ok = r.u8(kind) && validKeyKind(kind) && r.u8(request.character);
      request.keyKind = static_cast<KeyKind>(kind);
      break;
    }
    case Operation::ReadText:
      ok = r.u8(request.row0) && r.u8(request.col0) && r.u8(request.row1) && r.u8(request.col1);
      break;
    case Operation::Disconnect:
    case Operation::Terminate:
      break;
  }
  if (!ok || !r.atEnd()) return std::nullopt;
  return request;
}

std::optional<Response> decodeResponse(std::string_view packet) {
  if (packet.size() > kMaxFrameSize) return std::nullopt;
  Reader r(packet);
  std::uint8_t tag = 0;
  Response response;
  if (!r.u8(tag) || tag != kResponseTag || !r.u32(response.id) || !r.u16(response.code) ||
      !r.text(response.text) || !r.atEnd()) {
    return std::nullopt;
  }
  return response;
}

}  // namespace kvt
