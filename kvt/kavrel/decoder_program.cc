/*
 * Runs one line to a CEPT service, for a calling program or for the person at a window. An event
 * loop drives it by asking watches() and wakeAt(), then calling onReady() or onTime(). Requests
 * enter through readControl() and handle(); bytes from the line pass through readLine() into
 * decoder_, and the DCTs counted there move sync_ on. Connect and Wait are answered late:
 * connectRequest_ and waits_ keep their ids until a page, a timeout, a break or a hang-up settles
 * them. state_ and owner_ together decide who may dial, type or hang up.
 */
#include "kvt/kavrel/decoder_program.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cept/ansi_export.h"
#include "cept/codes.h"
#include "cp850/cp850.h"
#include "cept/keys.h"
#include "cept/text_export.h"
#include "kvt/decoder_settings.h"

namespace kvt {

using decoder::ReturnCode;

// The log is held by reference and must outlive this object.
DecoderProgram::DecoderProgram(int controlFd, Options options, SessionLog& log)
    : control_(controlFd), options_(std::move(options)), log_(log) {}

std::vector<DecoderProgram::Watch> DecoderProgram::watches() const {
  std::vector<Watch> list;
  if (!finished_ && control_ >= 0) list.push_back({control_, true, false});
  // While connecting, only writability is asked for, since that is how a non-blocking connect
  // reports its end. Later it is asked for only while outgoing_ holds bytes; otherwise an idle
  // line, nearly always writable, would keep the loop spinning.
  if (line_.isOpen()) list.push_back({line_.fd(), !line_.connecting(), line_.connecting() || !outgoing_.empty()});
  return list;
}

// The earliest of all pending times, or nullopt when only a descriptor can bring news. onTime()
// removes the deadlines that have passed, so they do not come back here and wake the loop again
// and again.
std::optional<DecoderProgram::Clock::time_point> DecoderProgram::wakeAt() const {
  std::optional<Clock::time_point> earliest;
  const auto consider = [&](Clock::time_point t) {
    if (!earliest || t < *earliest) earliest = t;
  };
  if (connectDeadline_) consider(*connectDeadline_);
  for (const PendingWait& w : waits_) {
    consider(w.deadline);
    // A wait can become complete through the passing of time alone, with no descriptor turning
    // ready, so sync_ may name a moment before the deadline to look again.
    if (const auto recheck = sync_.recheckAt(w.wait)) consider(*recheck);
  }
  return earliest;
}

void DecoderProgram::onReady(int fd, bool readable, bool writable, Clock::time_point now) {
  if (fd == control_ && control_ >= 0 && readable) {
    readControl(now);
    return;
  }
  // An earlier callback in the same round may have closed the line; an event for a descriptor that
  // is no longer the line's is dropped.
  if (!line_.isOpen() || fd != line_.fd()) return;
  if (line_.connecting()) {
    if (!writable && !readable) return;
    if (const auto failure = line_.finishConnect()) {
      lineBroke(*failure);
      return;
    }
    // connectDeadline_ keeps running here: the limit set in startDial() covers connecting and the
    // first page together. With the default 15 s, a connect that takes 4 s leaves 11 s for the
    // page.
    setState(LineState::FirstPage);
    log_.note("Leitung steht: " + dialled_);
    return;
  }
  if (writable) flushLine();
  // flushLine() may have found the line broken and closed it, hence the second isOpen().
  if (readable && line_.isOpen()) readLine(now);
}

void DecoderProgram::onTime(Clock::time_point now) {
  if (connectDeadline_ && now >= *connectDeadline_) {
    connectDeadline_.reset();
    line_.close();
    owner_ = LineOwner::None;
    setState(LineState::Idle);
    log_.note("Keine erste Seite von " + dialled_);
    const std::string reason = dialled_ + ": keine Seite innerhalb der Wartezeit";
    if (connectRequest_) {
      // The id is copied and the request cleared before replying, so this Connect gets exactly one
      // answer. Without a request the window dialled, and the observer is told instead.
      const std::uint32_t id = *connectRequest_;
      connectRequest_.reset();
      reply(id, ReturnCode::Timeout, reason);
    } else if (observer_) {
      observer_->notice(reason);
    }
  }
  settleWaits(now);
}

void DecoderProgram::finish() {
  // Waiting requests are answered first; once finished_ is set, watches() no longer names the
  // control socket.
  hangUp(ReturnCode::Interrupted);
  finished_ = true;
}

void DecoderProgram::readControl(Clock::time_point now) {
  char buffer[kMaxFrameSize + 1];
  // MSG_TRUNC makes recv return the packet's real length even when it did not fit, so an oversized
  // request shows up as n > kMaxFrameSize and is rejected below instead of being decoded from its
  // first part.
  const ssize_t n = ::recv(control_, buffer, sizeof buffer, MSG_TRUNC | MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {  // the calling program has closed the library or has ended
    finish();
    return;
  }
  const auto request = static_cast<std::size_t>(n) <= kMaxFrameSize
                           ? decodeRequest(std::string_view(buffer, static_cast<std::size_t>(n)))
                           : std::nullopt;
  if (!request) {
    log_.note("Unverständliche Anfrage verworfen");
    // No id could be read from the packet, so the answer carries 0.
    reply(0, ReturnCode::Internal, "unverständliche Anfrage");
    return;
  }
  handle(*request, now);
}

void DecoderProgram::handle(const Request& request, Clock::time_point now) {
  switch (request.operation) {
    case Operation::Hello:
      if (request.number != kProtocolVersion) {
        reply(request.id, ReturnCode::DecoderStart, "Protokollversion " + std::to_string(request.number) + " statt " +
                                                        std::to_string(kProtocolVersion));
        return;
      }
      log_.note("Geöffnet von " + cp850::toUtf8(request.text));
      if (observer_) observer_->notice("Geöffnet von " + cp850::toUtf8(request.text));
      reply(request.id, ReturnCode::Ok);
      return;
    case Operation::Connect: dial(request, now); return;
    case Operation::ConnectHost: dial(request, now); return;
    case Operation::Key: typeKey(request); return;
    case Operation::Wait: beginWait(request, now); return;
    case Operation::ReadText: readText(request); return;
    case Operation::ReadAnsi: readAnsi(request); return;
    case Operation::SavePicture: savePicture(request); return;
    case Operation::Disconnect: {
      // A line the person dialled at the window is not the program's to end.
      if (state_ == LineState::Idle || owner_ == LineOwner::Window) {
        reply(request.id, ReturnCode::NotConnected);
        return;
      }
      hangUp(ReturnCode::Interrupted);
      reply(request.id, ReturnCode::Ok);
      return;
    }
    case Operation::Terminate:
      // hangUp() answers the open Connect and Wait requests with Interrupted before Terminate
      // itself gets its Ok.
      hangUp(ReturnCode::Interrupted);
      reply(request.id, ReturnCode::Ok);
      finished_ = true;
      return;
  }
}

void DecoderProgram::reply(std::uint32_t id, ReturnCode code, std::string text) {
  if (control_ < 0) return;
  Response response;
  response.id = id;
  response.code = decoder::toCode(code);
  response.text = std::move(text);
  const std::string packet = encode(response);
  // A library that no longer listens is noticed on the next read.
  (void)::send(control_, packet.data(), packet.size(), MSG_NOSIGNAL);
}

// Finds the entry first and hangs up a window's line only afterwards, so a bad number or host text
// does not cost the person their session. A line in state Lost is not in use, so a program may
// dial again without disconnecting first.
void DecoderProgram::dial(const Request& request, Clock::time_point now) {
  const bool lineInUse =
      state_ == LineState::Dialling || state_ == LineState::FirstPage || state_ == LineState::Connected;
  if (lineInUse && owner_ == LineOwner::Program) {
    reply(request.id, ReturnCode::AlreadyConnected);
    return;
  }
  std::optional<settings::DialEntry> entry;
  if (request.operation == Operation::ConnectHost) {
    std::string reason;
    entry = settings::parseDialEntry(request.text, reason);
    if (!entry) {
      reply(request.id, ReturnCode::BadArgument, cp850::toUtf8(reason));
      return;
    }
    // Only network hosts: a program's text never starts a command here.
    if (entry->kind != settings::DialEntry::Kind::Tcp) {
      reply(request.id, ReturnCode::BadArgument, "nur tcp:HOST:PORT");
      return;
    }
  } else {
    SettingsError settingsError;
    entry = dialEntry(request.number, &settingsError);
    // An unreadable settings file and a missing entry both leave entry empty; the message tells
    // them apart, so it is checked first.
    if (!settingsError.message.empty()) {
      reply(request.id, ReturnCode::Settings, settingsError.message);
      return;
    }
    if (!entry) {
      reply(request.id, ReturnCode::NoDialEntry, "Eintrag " + std::to_string(request.number));
      return;
    }
  }
  if (lineInUse) {
    // The programs come first: the person's own session at the window ends.
    hangUp(ReturnCode::Interrupted);
    if (observer_) observer_->notice("Ein Programm übernimmt die Leitung.");
  }
  dialRequested(request, *entry, now);
}

void DecoderProgram::dialRequested(const Request& request, const settings::DialEntry& entry, Clock::time_point now) {
  std::optional<unsigned> number;
  if (request.operation == Operation::Connect) number = request.number;
  if (const auto failure = startDial(entry, number, LineOwner::Program, now)) {
    reply(request.id, ReturnCode::LineRefused, *failure);
    return;
  }
  // Success is not reported yet. The answer comes from readLine() at the first page's DCT, or from
  // onTime(), lineBroke() or hangUp().
  connectRequest_ = request.id;
}

std::optional<std::string> DecoderProgram::startDial(const settings::DialEntry& entry, std::optional<unsigned> number,
                                                     LineOwner owner, Clock::time_point now) {
  dialled_ = describe(entry);
  dialledEntry_ = number;
  line_.close();
  // Keys still queued for the previous line must not go out on the new one.
  outgoing_.clear();
  meter_.reset();
  if (const auto failure = line_.open(entry, options_.decoderDir)) {
    owner_ = LineOwner::None;
    setState(LineState::Idle);
    log_.note("Anwahl gescheitert: " + *failure);
    return failure;
  }
  log_.note("Anwahl " + dialled_);
  // The counter is replaced for each dial, so no counts carry over. It is started in readLine(),
  // behind the first page.
  sync_ = PageSyncCounter(entry.sync == settings::DialEntry::Sync::Dct ? PageSync::PerKey : PageSync::Page,
                          options_.quietTime);
  owner_ = owner;
  // While set, this also marks that no first page has come yet; lineBroke() uses it to tell a
  // failed dial from a lost line.
  connectDeadline_ = now + options_.connectLimit;
  setState(line_.connecting() ? LineState::Dialling : LineState::FirstPage);
  return std::nullopt;
}

ReturnCode DecoderProgram::notConnectedCode() const {
  // A program learns of a loss only on its own line; a window's broken line is simply not
  // connected to it.
  if (owner_ == LineOwner::Window) return ReturnCode::NotConnected;
  return state_ == LineState::Lost ? ReturnCode::LineLost : ReturnCode::NotConnected;
}

void DecoderProgram::typeKey(const Request& request) {
  if (state_ != LineState::Connected || owner_ != LineOwner::Program) {
    reply(request.id, notConnectedCode());
    return;
  }
  if (!sendKey(request.keyKind, request.character)) {
    reply(request.id, ReturnCode::CannotType, "Zeichen " + std::to_string(request.character));
    return;
  }
  // sendKey() tries to send at once, and a failure there closes the line even though the key
  // itself was valid.
  reply(request.id, line_.isOpen() ? ReturnCode::Ok : ReturnCode::LineLost);
}

// Queues the key and counts it in sync_ right away, whether or not its bytes have left yet. An
// unsendable character returns before the queue, count or log is touched.
std::optional<std::string> DecoderProgram::sendKey(KeyKind kind, std::uint8_t character) {
  std::optional<std::string> bytes;
  std::string shown;
  switch (kind) {
    case KeyKind::Start:
      bytes = cept::encodeStartKey();
      shown = "*";
      break;
    case KeyKind::Send:
      bytes = cept::encodeSendKey();
      shown = "#";
      break;
    case KeyKind::Character:
      bytes = cept::encodeCharacterKey(character);
      shown = SessionLog::maskedKey(character);
      break;
  }
  if (!bytes) return std::nullopt;
  outgoing_ += *bytes;
  sync_.keySent();
  log_.key(shown);
  if (observer_) observer_->keyTyped(shown, owner_);
  flushLine();
  return bytes;
}

void DecoderProgram::beginWait(const Request& request, Clock::time_point now) {
  if (state_ != LineState::Connected || owner_ != LineOwner::Program) {
    reply(request.id, notConnectedCode());
    return;
  }
  // nullopt means there is nothing to wait for, and the request is answered at once.
  const auto wait = sync_.beginWait();
  if (!wait) {
    reply(request.id, ReturnCode::Ok);
    return;
  }
  waits_.push_back({request.id, now + std::chrono::seconds(request.number), *wait});
  // The wait may already be complete. With a limit of 0 seconds the deadline equals now, so this
  // call answers it either way, with Ok or Timeout.
  settleWaits(now);
}

void DecoderProgram::readText(const Request& request) {
  // Reading needs a page, not a standing line: pageSeen_ stays set after a hang-up, so the last
  // screen can still be read.
  if (!pageSeen_) {
    reply(request.id, ReturnCode::NoPage);
    return;
  }
  if (!cept::validTextArea(request.row0, request.col0, request.row1, request.col1)) {
    reply(request.id, ReturnCode::BadArgument);
    return;
  }
  reply(request.id, ReturnCode::Ok,
        cept::toText(decoder_.screen(), request.row0, request.col0, request.row1, request.col1));
}

void DecoderProgram::readAnsi(const Request& request) {
  if (!pageSeen_) {
    reply(request.id, ReturnCode::NoPage);
    return;
  }
  if (request.number >= cept::kRows) {
    reply(request.id, ReturnCode::BadArgument, "Zeile " + std::to_string(request.number));
    return;
  }
  // Row 0 renews the snapshot; other rows draw only if none exists yet.
  if (request.number == 0 || ansiRows_.size() != cept::kRows) {
    const std::string page = cept::toAnsiText(decoder_.screen(), cept::AnsiColours::TrueColour);
    ansiRows_.clear();
    std::size_t start = 0;
    for (int row = 0; row < cept::kRows; ++row) {
      const std::size_t end = page.find('\n', start);
      // Yields exactly kRows entries even if the text has fewer lines. For "a\nb" the rows are "a"
      // and "b"; start then equals page.size(), and each further row is empty.
      ansiRows_.push_back(page.substr(start, end == std::string::npos ? std::string::npos : end - start));
      start = end == std::string::npos ? page.size() : end + 1;
    }
  }
  reply(request.id, ReturnCode::Ok, ansiRows_[request.number]);
}

void DecoderProgram::savePicture(const Request& request) {
  if (!pageSeen_) {
    reply(request.id, ReturnCode::NoPage);
    return;
  }
  const std::filesystem::path path(request.text);
  // A relative path would be resolved against this process's working directory, which need not be
  // the caller's.
  if (request.text.empty() || !path.is_absolute()) {
    reply(request.id, ReturnCode::BadArgument, "kein absoluter Pfad: " + request.text);
    return;
  }
  if (!options_.picture) {
    reply(request.id, ReturnCode::PictureNotSaved, "dieses Decoder-Programm zeichnet keine Bilder");
    return;
  }
  if (const auto failure = options_.picture(decoder_.screen(), path)) {
    log_.note("Seitenbild nicht gespeichert: " + *failure);
    reply(request.id, ReturnCode::PictureNotSaved, *failure);
    return;
  }
  reply(request.id, ReturnCode::Ok);
}

// Ends the line on purpose: open requests get the given code, and owner and state return to None
// and Idle. lineBroke() differs after the first page, where it keeps the owner and leaves Lost.
void DecoderProgram::hangUp(ReturnCode waitersGet) {
  if (connectRequest_) {
    reply(*connectRequest_, waitersGet);
    connectRequest_.reset();
  }
  connectDeadline_.reset();
  for (const PendingWait& w : waits_) reply(w.id, waitersGet);
  waits_.clear();
  if (line_.isOpen()) log_.note("Verbindung beendet");
  line_.close();
  outgoing_.clear();
  owner_ = LineOwner::None;
  setState(LineState::Idle);
}

// Callers set owner_ before calling this, so an observer that reads both in lineChanged() sees a
// matching pair.
void DecoderProgram::setState(LineState state) {
  state_ = state;
  if (observer_) observer_->lineChanged();
}

// Reads until EAGAIN, which relies on a non-blocking descriptor. Observers get one screenChanged()
// per burst, and waits are settled only after everything available has been decoded.
void DecoderProgram::readLine(Clock::time_point now) {
  char buffer[16384];
  bool decoded = false;
  for (;;) {
    const ssize_t n = ::read(line_.fd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n <= 0) {
      if (decoded && observer_) observer_->screenChanged();
      lineBroke(n == 0 ? "Gegenstelle hat aufgelegt" : std::strerror(errno));
      return;
    }
    meter_.received(static_cast<std::uint64_t>(n), now);
    decoded = true;
    std::string_view bytes(buffer, static_cast<std::size_t>(n));
    if (state_ == LineState::FirstPage) {
      // The counts start behind the first page's DCT.
      const auto end = bytes.find(static_cast<char>(cept::code::DCT));
      // Without a DCT the first page is still incomplete: the bytes are drawn, but not counted.
      if (end == std::string_view::npos) {
        decoder_.feed(bytes);
        continue;
      }
      // Splits the read behind the DCT. With 100 bytes and the DCT at index 39, 40 bytes finish
      // the first page and the other 60 go through the counted path below.
      decoder_.feed(bytes.substr(0, end + 1));
      bytes.remove_prefix(end + 1);
      connectDeadline_.reset();
      pageSeen_ = true;
      sync_.start(now);
      setState(LineState::Connected);
      logPage();
      if (connectRequest_) {
        reply(*connectRequest_, ReturnCode::Ok);
        connectRequest_.reset();
      }
    }
    if (state_ != LineState::Connected) continue;
    const std::size_t dcts = decoder_.feed(bytes);
    sync_.received(dcts, now);
    if (dcts > 0) {
      pageSeen_ = true;
      logPage();
    }
  }
  if (decoded && observer_) observer_->screenChanged();
  settleWaits(now);
}

void DecoderProgram::logPage() {
  // The screen is turned into text only when a log is open to take it.
  if (log_.isOpen()) log_.page(decoder_.dctCount(), cept::toUtf8Text(decoder_.screen()));
}

void DecoderProgram::flushLine() {
  while (!outgoing_.empty() && line_.isOpen() && !line_.connecting()) {
    // send() needs a socket, so line_.fd() must be one. MSG_NOSIGNAL turns a closed peer into an
    // error here instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(line_.fd(), outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n < 0) {
      lineBroke(std::strerror(errno));
      return;
    }
    // A partial send keeps the rest: of 5 bytes with 3 taken, 2 stay queued, and after EAGAIN
    // watches() asks for writability.
    outgoing_.erase(0, static_cast<std::size_t>(n));
  }
}

void DecoderProgram::lineBroke(const std::string& reason) {
  log_.note("Leitung unterbrochen: " + reason);
  line_.close();
  outgoing_.clear();
  if (connectDeadline_) {
    // Before the first page the line never really stood.
    connectDeadline_.reset();
    owner_ = LineOwner::None;
    setState(LineState::Idle);
    if (connectRequest_) {
      reply(*connectRequest_, ReturnCode::LineRefused, dialled_ + ": " + reason);
      connectRequest_.reset();
    } else if (observer_) {
      observer_->notice(dialled_ + ": " + reason);
    }
    return;
  }
  // owner_ is kept, so a program's next key or wait gets LineLost, and the window stays locked
  // until that program disconnects, redials or ends.
  setState(LineState::Lost);
  if (observer_) observer_->notice("Leitung unterbrochen: " + reason);
  for (const PendingWait& w : waits_) reply(w.id, ReturnCode::LineLost, reason);
  waits_.clear();
}

void DecoderProgram::settleWaits(Clock::time_point now) {
  for (auto it = waits_.begin(); it != waits_.end();) {
    // Completion is tested before the deadline, so a page that is complete exactly at the deadline
    // still counts as Ok.
    if (sync_.complete(it->wait, now)) {
      sync_.finished(it->wait);
      reply(it->id, ReturnCode::Ok);
      it = waits_.erase(it);
    } else if (now >= it->deadline) {
      log_.note("Zeitüberschreitung beim Warten auf die Seite");
      reply(it->id, ReturnCode::Timeout);
      it = waits_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---- the window's own use of the line ----

std::optional<std::string> DecoderProgram::dialFromWindow(unsigned entry, Clock::time_point now) {
  // This also covers a program's line in state Lost. The window's own lost line passes both checks
  // and can be dialled again.
  if (programConnected()) return "Ein Programm hält die Leitung.";
  if (state_ == LineState::Dialling || state_ == LineState::FirstPage || state_ == LineState::Connected) {
    return "Die Leitung steht schon.";
  }
  SettingsError settingsError;
  const auto dialEntryFound = dialEntry(entry, &settingsError);
  if (!settingsError.message.empty()) return "Einstellungen nicht lesbar: " + settingsError.message;
  if (!dialEntryFound) return "Wähleintrag " + std::to_string(entry) + " existiert nicht.";
  if (const auto failure = startDial(*dialEntryFound, entry, LineOwner::Window, now)) {
    return "Anwahl gescheitert: " + *failure;
  }
  return std::nullopt;
}

std::optional<std::string> DecoderProgram::hangUpFromWindow() {
  // A lost line of the window's own may be hung up too, which brings the state back to Idle.
  if (owner_ != LineOwner::Window || state_ == LineState::Idle) return "Keine eigene Verbindung des Fensters.";
  hangUp(ReturnCode::Interrupted);
  return std::nullopt;
}

std::optional<std::string> DecoderProgram::typeFromWindow(KeyKind kind, std::uint8_t character) {
  if (programConnected()) return "Tastatur gesperrt: ein Programm ist verbunden.";
  if (owner_ != LineOwner::Window || state_ != LineState::Connected) return "Keine Verbindung: erst anwählen.";
  // The key takes the same path as a program's: queued, counted and logged masked. If the line
  // breaks while sending, the observer hears of it from lineBroke(), not through this result.
  if (!sendKey(kind, character)) return "Dieses Zeichen kann nicht gesendet werden.";
  return std::nullopt;
}

}  // namespace kvt
