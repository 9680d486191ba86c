#pragma once
// The decoder program's work: it answers the library's requests on the
// control socket, keeps the line to the service, feeds everything that
// arrives into the CEPT decoder and decides when a page is complete. It is
// driven by an event loop (poll here; a window's loop can drive it the same
// way): watch the descriptors it names, call it when one is ready, and wake
// it at the time it asks for.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cept/decoder.h"
#include "decoder/return_codes.h"
#include "kvt/frame.h"
#include "kvt/kavrel/line.h"
#include "kvt/kavrel/page_sync.h"
#include "kvt/kavrel/session_log.h"

namespace kvt {

class DecoderProgram {
 public:
  using Clock = std::chrono::steady_clock;

  struct Options {
    std::filesystem::path decoderDir;  // where the decoder program lives
    std::chrono::milliseconds connectLimit{15000};
    std::chrono::milliseconds quietTime{250};
  };

  DecoderProgram(int controlFd, Options options, SessionLog& log);

  struct Watch {
    int fd;
    bool readable;
    bool writable;
  };
  std::vector<Watch> watches() const;
  std::optional<Clock::time_point> wakeAt() const;

  void onReady(int fd, bool readable, bool writable, Clock::time_point now);
  void onTime(Clock::time_point now);

  bool finished() const { return finished_; }

  // For a window: the screen and the line's state.
  const cept::Decoder& decoder() const { return decoder_; }

 private:
  enum class LineState : std::uint8_t { Idle, Dialling, FirstPage, Connected, Lost };
  struct PendingWait {
    std::uint32_t id;
    Clock::time_point deadline;
    PageSyncCounter::Wait wait;
  };

  void readControl(Clock::time_point now);
  void handle(const Request& request, Clock::time_point now);
  void reply(std::uint32_t id, decoder::ReturnCode code, std::string text = {});

  void dial(const Request& request, Clock::time_point now);
  void typeKey(const Request& request);
  void beginWait(const Request& request, Clock::time_point now);
  void readText(const Request& request);
  void hangUp(decoder::ReturnCode waitersGet);

  void readLine(Clock::time_point now);
  void flushLine();
  void logPage();
  void lineBroke(const std::string& reason);
  void settleWaits(Clock::time_point now);
  decoder::ReturnCode notConnectedCode() const;

  int control_;
  Options options_;
  SessionLog& log_;
  bool finished_ = false;

  Line line_;
  LineState state_ = LineState::Idle;
  std::string dialled_;  // the dial entry's text, for messages
  std::string outgoing_;
  std::optional<std::uint32_t> connectRequest_;
  Clock::time_point connectDeadline_{};

  cept::Decoder decoder_;
  bool pageSeen_ = false;
  PageSyncCounter sync_{PageSync::PerKey};
  std::vector<PendingWait> waits_;
};

}  // namespace kvt
