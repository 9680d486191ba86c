#pragma once
// The messages between the decoder library and the decoder program. Each
// message is one packet on a SOCK_SEQPACKET socket pair: a request from the
// library, answered by exactly one response with the same id. Decoding never
// trusts the peer: any malformed packet is reported, never acted upon.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvt {

inline constexpr std::uint16_t kProtocolVersion = 1;
inline constexpr std::size_t kMaxFrameSize = 4096;

enum class Operation : std::uint8_t {
  Hello = 1,       // version, application name → ready
  Connect = 2,     // dial entry → the first page has arrived
  Key = 3,         // one key
  Wait = 4,        // seconds → the page of the keys so far has arrived
  ReadText = 5,    // area, capacity → page text
  Disconnect = 6,  // hang up
  Terminate = 7,   // end the decoder program's work; it exits after answering
  SavePicture = 8,  // absolute path → the current page written there as a PNG picture
  ConnectHost = 9,  // dial entry text ("tcp:HOST:PORT") → as Connect
  ReadAnsi = 10,    // row → that row of the page with colours for a terminal
};

enum class KeyKind : std::uint8_t { Start = 1, Send = 2, Character = 3 };

struct Request {
  Operation operation = Operation::Hello;
  std::uint32_t id = 0;
  std::uint16_t number = 0;  // version (Hello), entry (Connect), seconds (Wait), row (ReadAnsi)
  KeyKind keyKind = KeyKind::Character;
  std::uint8_t character = 0;  // CP850 (Key)
  std::uint8_t row0 = 0, col0 = 0, row1 = 0, col1 = 0;  // ReadText
  std::string text;  // application name (Hello), path (SavePicture), dial entry (ConnectHost)

  friend bool operator==(const Request&, const Request&) = default;
};

struct Response {
  std::uint32_t id = 0;
  std::uint16_t code = 0;  // a decoder return code
  // Page text (ReadText), or the detail of a failure (path, host, errno text).
  std::string text;

  friend bool operator==(const Response&, const Response&) = default;
};

std::string encode(const Request& request);
std::string encode(const Response& response);

// nullopt for a packet that is not a well-formed message of its kind.
std::optional<Request> decodeRequest(std::string_view packet);
std::optional<Response> decodeResponse(std::string_view packet);

}  // namespace kvt
