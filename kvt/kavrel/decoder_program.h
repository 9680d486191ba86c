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
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cept/decoder.h"
#include "decoder/return_codes.h"
#include "kvt/frame.h"
#include "kvt/kavrel/line.h"
#include "kvt/kavrel/line_meter.h"
#include "kvt/kavrel/page_sync.h"
#include "kvt/kavrel/session_log.h"

namespace kvt {

class DecoderProgram {
 public:
  using Clock = std::chrono::steady_clock;

  enum class LineState : std::uint8_t { Idle, Dialling, FirstPage, Connected, Lost };
  // Who dialled the line: a program through the library, or the person at
  // the decoder's window (only while no program holds it).
  enum class LineOwner : std::uint8_t { None, Program, Window };

  // Writes the screen as a PNG file; an error text when it cannot.
  using PictureWriter =
      std::function<std::optional<std::string>(const cept::Screen& screen, const std::filesystem::path& path)>;

  struct Options {
    std::filesystem::path decoderDir;  // where the decoder program lives
    std::chrono::milliseconds connectLimit{15000};
    std::chrono::milliseconds quietTime{250};
    PictureWriter picture;  // none: page pictures are refused
  };

  // What a window shows as it happens. Called from inside the program's
  // callbacks: observers must not run nested event loops there.
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void screenChanged() {}
    virtual void lineChanged() {}
    // A key went up the line; `shown` has its digits masked.
    virtual void keyTyped(std::string_view shown, LineOwner by) {
      (void)shown;
      (void)by;
    }
    // Something the person should read (German, UTF-8).
    virtual void notice(std::string_view text) { (void)text; }
  };

  // controlFd < 0: no library is attached (the decoder was started by hand).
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
  // Ends the work (the window was closed): the line is hung up, a waiting
  // program is answered.
  void finish();

  // For a window: the screen and the line's state.
  const cept::Decoder& decoder() const { return decoder_; }
  void setObserver(Observer* observer) { observer_ = observer; }
  LineState lineState() const { return state_; }
  LineOwner lineOwner() const { return owner_; }
  const std::string& dialled() const { return dialled_; }
  // The dial list's number of the line, nullopt for a host given directly.
  std::optional<unsigned> dialledEntry() const { return dialledEntry_; }
  const LineMeter& lineMeter() const { return meter_; }
  bool libraryAttached() const { return control_ >= 0 && !finished_; }
  // A program holds the line: the window's keyboard is locked.
  bool programConnected() const { return owner_ == LineOwner::Program && state_ != LineState::Idle; }

  // The person at the window dials, hangs up and types while no program
  // holds the line. Keys typed there count like the program's own. Each
  // returns why it was refused (German, UTF-8), nullopt when it was done.
  std::optional<std::string> dialFromWindow(unsigned entry, Clock::time_point now);
  std::optional<std::string> hangUpFromWindow();
  std::optional<std::string> typeFromWindow(KeyKind kind, std::uint8_t character);

 private:
  struct PendingWait {
    std::uint32_t id;
    Clock::time_point deadline;
    PageSyncCounter::Wait wait;
  };

  void readControl(Clock::time_point now);
  void handle(const Request& request, Clock::time_point now);
  void reply(std::uint32_t id, decoder::ReturnCode code, std::string text = {});

  void dial(const Request& request, Clock::time_point now);
  // Opens the line; the reason when it cannot be opened.
  std::optional<std::string> startDial(const settings::DialEntry& entry, std::optional<unsigned> number, LineOwner owner,
                                       Clock::time_point now);
  void dialRequested(const Request& request, const settings::DialEntry& entry, Clock::time_point now);
  void typeKey(const Request& request);
  // Sends a key up the line; nullopt when CEPT cannot carry it.
  std::optional<std::string> sendKey(KeyKind kind, std::uint8_t character);
  void beginWait(const Request& request, Clock::time_point now);
  void readText(const Request& request);
  void readAnsi(const Request& request);
  void savePicture(const Request& request);
  void hangUp(decoder::ReturnCode waitersGet);
  void setState(LineState state);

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

  Observer* observer_ = nullptr;
  Line line_;
  LineMeter meter_;
  LineState state_ = LineState::Idle;
  LineOwner owner_ = LineOwner::None;
  std::string dialled_;  // the dial entry's text, for messages
  std::optional<unsigned> dialledEntry_;
  std::string outgoing_;
  std::optional<std::uint32_t> connectRequest_;  // a program's Connect waits for the first page
  std::optional<Clock::time_point> connectDeadline_;

  cept::Decoder decoder_;
  bool pageSeen_ = false;
  // The colour rows of the page as it stood when row 0 was asked for: a
  // page is read row by row (a whole one can outgrow a frame), drawn once,
  // and its rows all come from the same moment.
  std::vector<std::string> ansiRows_;
  PageSyncCounter sync_{PageSync::PerKey};
  std::vector<PendingWait> waits_;
};

}  // namespace kvt
