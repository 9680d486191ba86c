#include "kvt/frame.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using kvt::Operation;
using kvt::Request;
using kvt::Response;

TEST(Frame, EveryRequestKindSurvivesTheRoundTrip) {
  std::vector<Request> requests(7);
  requests[0] = {Operation::Hello, 1, kvt::kProtocolVersion, kvt::KeyKind::Character, 0, 0, 0, 0, 0, "UEBPM"};
  requests[1] = {Operation::Connect, 2, 1, kvt::KeyKind::Character, 0, 0, 0, 0, 0, {}};
  requests[2] = {Operation::Key, 3, 0, kvt::KeyKind::Character, 0x81, 0, 0, 0, 0, {}};
  requests[3] = {Operation::Wait, 4, 15, kvt::KeyKind::Character, 0, 0, 0, 0, 0, {}};
  requests[4] = {Operation::ReadText, 5, 0, kvt::KeyKind::Character, 0, 0, 0, 23, 39, {}};
  requests[5] = {Operation::Disconnect, 0xFFFFFFFF, 0, kvt::KeyKind::Character, 0, 0, 0, 0, 0, {}};
  requests[6] = {Operation::Key, 7, 0, kvt::KeyKind::Send, 0, 0, 0, 0, 0, {}};
  for (const Request& r : requests) {
    const auto back = kvt::decodeRequest(kvt::encode(r));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, r);
  }
  const Response page{9, 0, std::string(983, 'x')};
  EXPECT_EQ(kvt::decodeResponse(kvt::encode(page)), page);
}

TEST(Frame, MalformedPacketsAreRefused) {
  const std::string good = kvt::encode(Request{Operation::Wait, 4, 15, kvt::KeyKind::Character, 0, 0, 0, 0, 0, {}});
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    EXPECT_FALSE(kvt::decodeRequest(good.substr(0, cut)).has_value()) << cut;
  }
  EXPECT_FALSE(kvt::decodeRequest(good + "x").has_value());                      // trailing byte
  EXPECT_FALSE(kvt::decodeRequest(std::string("\x51\x09\0\0\0\0", 6)).has_value());  // unknown operation
  EXPECT_FALSE(kvt::decodeResponse(good).has_value());                            // a request is no response
  // A text length that points past the packet.
  EXPECT_FALSE(kvt::decodeResponse(std::string("\x52\1\0\0\0\0\0\xff\x0f", 9)).has_value());
}

TEST(Frame, PictureHostAndColourRequestsSurviveTheRoundTripAndRefuseCuts) {
  const Request requests[] = {
      {Operation::SavePicture, 11, 0, kvt::KeyKind::Character, 0, 0, 0, 0, 0, "/tmp/Seite 1.png"},
      {Operation::ConnectHost, 12, 0, kvt::KeyKind::Character, 0, 0, 0, 0, 0, "tcp:[::1]:20000"},
      {Operation::ReadAnsi, 13, 23, kvt::KeyKind::Character, 0, 0, 0, 0, 0, {}},
  };
  for (const Request& r : requests) {
    const std::string packet = kvt::encode(r);
    EXPECT_EQ(kvt::decodeRequest(packet), r);
    for (std::size_t cut = 0; cut < packet.size(); ++cut) {
      EXPECT_FALSE(kvt::decodeRequest(packet.substr(0, cut)).has_value()) << static_cast<int>(r.operation) << " " << cut;
    }
  }
  EXPECT_FALSE(kvt::decodeRequest(std::string("\x51\x0b\0\0\0\0", 6)).has_value()) << "operation 11 is unknown";
}

TEST(Frame, RandomBytesNeverDecodeIntoNonsense) {
  std::mt19937 random(42);
  for (int i = 0; i < 20000; ++i) {
    std::string packet(random() % 24, '\0');
    for (char& c : packet) c = static_cast<char>(random());
    if (const auto r = kvt::decodeRequest(packet)) {
      EXPECT_EQ(kvt::encode(*r), packet);
    }
    if (const auto r = kvt::decodeResponse(packet)) {
      EXPECT_EQ(kvt::encode(*r), packet);
    }
  }
}

}  // namespace
