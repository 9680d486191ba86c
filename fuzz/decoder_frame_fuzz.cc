// Any packet on the socket between the decoder library and the decoder
// program, from either side. A packet is taken only when it is exactly one
// well-formed message: encoding what was taken gives the packet back, so no
// byte was ignored or guessed. And every message the library or the program
// builds comes through the socket as it was built.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "kvt/frame.h"

namespace {

using fuzz::require;

// The longest text either side puts into a message (the library's limit for
// paths and dial entries).
constexpr std::size_t kLongestText = kvt::kMaxFrameSize - 64;

void checkPacket(std::string_view packet) {
  const auto request = kvt::decodeRequest(packet);
  const auto response = kvt::decodeResponse(packet);
  require(!(request && response), "ein Paket ist Anfrage oder Antwort, nicht beides");
  if (request) require(kvt::encode(*request) == packet, "eine angenommene Anfrage ist genau das Paket");
  if (response) require(kvt::encode(*response) == packet, "eine angenommene Antwort ist genau das Paket");
  if (packet.size() > kvt::kMaxFrameSize) require(!request && !response, "übergroße Pakete abgewiesen");
}

// A request as the library builds it: only the fields of its operation set.
kvt::Request buildRequest(FuzzedDataProvider& input) {
  kvt::Request r;
  r.operation = static_cast<kvt::Operation>(input.ConsumeIntegralInRange<int>(1, 10));
  r.id = input.ConsumeIntegral<std::uint32_t>();
  switch (r.operation) {
    case kvt::Operation::Hello:
      r.number = input.ConsumeIntegral<std::uint16_t>();
      r.text = input.ConsumeRandomLengthString(kLongestText);
      break;
    case kvt::Operation::Connect:
    case kvt::Operation::Wait:
    case kvt::Operation::ReadAnsi:
      r.number = input.ConsumeIntegral<std::uint16_t>();
      break;
    case kvt::Operation::SavePicture:
    case kvt::Operation::ConnectHost:
      r.text = input.ConsumeRandomLengthString(kLongestText);
      break;
    case kvt::Operation::Key:
      r.keyKind = static_cast<kvt::KeyKind>(input.ConsumeIntegralInRange<int>(1, 3));
      r.character = input.ConsumeIntegral<std::uint8_t>();
      break;
    case kvt::Operation::ReadText:
      r.row0 = input.ConsumeIntegral<std::uint8_t>();
      r.col0 = input.ConsumeIntegral<std::uint8_t>();
      r.row1 = input.ConsumeIntegral<std::uint8_t>();
      r.col1 = input.ConsumeIntegral<std::uint8_t>();
      break;
    case kvt::Operation::Disconnect:
    case kvt::Operation::Terminate:
      break;
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view packet(reinterpret_cast<const char*>(data), size);
  checkPacket(packet);
  // Every cut of a packet is a packet too: a shortened message never passes.
  if (const auto request = kvt::decodeRequest(packet)) {
    for (std::size_t cut = 0; cut < packet.size(); ++cut) {
      require(!kvt::decodeRequest(packet.substr(0, cut)), "eine gekürzte Anfrage wird abgewiesen");
    }
  }

  // The same bytes read as the fields of a message to send.
  FuzzedDataProvider input(data, size);
  const kvt::Request request = buildRequest(input);
  const std::string sent = kvt::encode(request);
  require(sent.size() <= kvt::kMaxFrameSize, "jede Anfrage passt in ein Paket");
  require(kvt::decodeRequest(sent) == request, "eine Anfrage kommt an, wie sie gebaut wurde");

  kvt::Response response;
  response.id = input.ConsumeIntegral<std::uint32_t>();
  response.code = input.ConsumeIntegral<std::uint16_t>();
  response.text = input.ConsumeRandomLengthString(kLongestText);
  const std::string answered = kvt::encode(response);
  require(answered.size() <= kvt::kMaxFrameSize, "jede Antwort passt in ein Paket");
  require(kvt::decodeResponse(answered) == response, "eine Antwort kommt an, wie sie gebaut wurde");
  return 0;
}
