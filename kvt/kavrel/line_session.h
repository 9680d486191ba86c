#pragma once
// The decoder program's line to a service: dialling, the keys that go up,
// everything that comes down fed into the CEPT receiver, and when a page the
// keys called up is complete. A program dials and waits through tickets (the
// ids of its requests), answered through `Answer` when the line decides; the
// person at the window uses the line directly while no program holds it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cept/receiver.h"
#include "decoder/return_codes.h"
#include "kvt/frame.h"
#include "kvt/kavrel/line.h"
#include "kvt/kavrel/line_meter.h"
#include "kvt/kavrel/page_sync.h"
#include "kvt/kavrel/session_log.h"
#include "settings/dial_entry.h"

namespace kvt {

class LineSession {
 public:
  using Clock = std::chrono::steady_clock;
  // The id of a program's request that the line answers later.
  using Ticket = std::uint32_t;
  using Answer = std::function<void(Ticket ticket, decoder::ReturnCode code, std::string text)>;

  enum class State : std::uint8_t { Idle, Dialling, FirstPage, Connected, Lost };
  // Who dialled the line: a program through the library, or the person at
  // the decoder's window (only while no program holds it).
  enum class Owner : std::uint8_t { None, Program, Window };

  struct Options {
    std::filesystem::path decoderDir;  // where the decoder program lives
    std::chrono::milliseconds connectLimit{15000};
    std::chrono::milliseconds quietTime{250};
  };

  // What a window shows as it happens. Called from inside the line's
  // callbacks: observers must not run nested event loops there.
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void screenChanged() {}
    virtual void lineChanged() {}
    // A key went up the line; `shown` has its digits masked.
    virtual void keyTyped(std::string_view shown, Owner by) {
      (void)shown;
      (void)by;
    }
    // Something the person should read (German, UTF-8).
    virtual void notice(std::string_view text) { (void)text; }
  };

  LineSession(Options options, SessionLog& log, Answer answer);

  // The line's descriptor while it is open; what to watch it for.
  struct Watch {
    int fd;
    bool readable;
    bool writable;
  };
  std::optional<Watch> watch() const;
  std::optional<Clock::time_point> wakeAt() const;
  void onReady(bool readable, bool writable, Clock::time_point now);
  void onTime(Clock::time_point now);

  // ---- a program's use of the line ----
  bool inUse() const { return state_ == State::Dialling || state_ == State::FirstPage || state_ == State::Connected; }
  bool programConnected() const { return owner_ == Owner::Program && state_ != State::Idle; }
  bool lineOpen() const { return line_.isOpen(); }
  // Dials for a program, ending the window's own session first; `ticket` is
  // answered when the first page arrives or the dial fails. The reason when
  // the line cannot even be opened (nothing is answered then).
  std::optional<std::string> dialForProgram(const settings::DialEntry& entry, std::optional<unsigned> number,
                                            Ticket ticket, Clock::time_point now);
  // Sends a key up the line; false when CEPT cannot carry it.
  bool sendKey(KeyKind kind, std::uint8_t character);
  // Waits for the page the keys typed so far called up; true when there is
  // nothing to wait for, else `ticket` is answered later.
  bool beginWait(Ticket ticket, std::chrono::seconds limit, Clock::time_point now);
  // Ends the line; a program's dial and waits get `waitersGet`.
  void hangUp(decoder::ReturnCode waitersGet);
  // Why a program's key or wait cannot go up the line.
  decoder::ReturnCode notConnectedCode() const;

  // ---- what the line has shown ----
  const cept::Receiver& receiver() const { return receiver_; }
  bool pageSeen() const { return pageSeen_; }
  State state() const { return state_; }
  Owner owner() const { return owner_; }
  const std::string& dialled() const { return dialled_; }
  // The dial list's number of the line, nullopt for a host given directly.
  std::optional<unsigned> dialledEntry() const { return dialledEntry_; }
  const LineMeter& meter() const { return meter_; }
  void setObserver(Observer* observer) { observer_ = observer; }
  void notice(std::string_view text) const {
    if (observer_) observer_->notice(text);
  }

  // ---- the person at the window ----
  // Each returns why it was refused (German, UTF-8), nullopt when it was done.
  std::optional<std::string> dialFromWindow(unsigned entry, Clock::time_point now);
  std::optional<std::string> hangUpFromWindow();
  std::optional<std::string> typeFromWindow(KeyKind kind, std::uint8_t character);

 private:
  struct PendingWait {
    Ticket ticket;
    Clock::time_point deadline;
    PageSyncCounter::Wait wait;
  };

  // Opens the line; the reason when it cannot be opened.
  std::optional<std::string> startDial(const settings::DialEntry& entry, std::optional<unsigned> number, Owner owner,
                                       Clock::time_point now);
  void setState(State state);
  void answerConnect(decoder::ReturnCode code, std::string text = {});
  void readLine(Clock::time_point now);
  void flushLine();
  void logPage();
  void lineBroke(const std::string& reason);
  void settleWaits(Clock::time_point now);

  Options options_;
  SessionLog& log_;
  Answer answer_;
  Observer* observer_ = nullptr;

  Line line_;
  LineMeter meter_;
  State state_ = State::Idle;
  Owner owner_ = Owner::None;
  std::string dialled_;  // the dial entry's text, for messages
  std::optional<unsigned> dialledEntry_;
  std::string outgoing_;
  std::optional<Ticket> connectTicket_;  // a program's dial waits for the first page
  std::optional<Clock::time_point> connectDeadline_;

  cept::Receiver receiver_;
  bool pageSeen_ = false;
  PageSyncCounter sync_{PageSync::PerKey};
  std::vector<PendingWait> waits_;
};

}  // namespace kvt
