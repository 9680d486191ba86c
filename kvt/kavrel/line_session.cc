#include "kvt/kavrel/line_session.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "cept/codes.h"
#include "cept/keys.h"
#include "cept/text_export.h"
#include "kvt/decoder_settings.h"

namespace kvt {

using decoder::ReturnCode;

LineSession::LineSession(Options options, SessionLog& log, Answer answer)
    : options_(std::move(options)), log_(log), answer_(std::move(answer)) {}

std::optional<LineSession::Watch> LineSession::watch() const {
  if (!line_.isOpen()) return std::nullopt;
  return Watch{line_.fd(), !line_.connecting(), line_.connecting() || !outgoing_.empty()};
}

std::optional<LineSession::Clock::time_point> LineSession::wakeAt() const {
  std::optional<Clock::time_point> earliest;
  const auto consider = [&](Clock::time_point t) {
    if (!earliest || t < *earliest) earliest = t;
  };
  if (connectDeadline_) consider(*connectDeadline_);
  for (const PendingWait& w : waits_) {
    consider(w.deadline);
    if (const auto recheck = sync_.recheckAt(w.wait)) consider(*recheck);
  }
  return earliest;
}

void LineSession::onReady(bool readable, bool writable, Clock::time_point now) {
  if (!line_.isOpen()) return;
  if (line_.connecting()) {
    if (!writable && !readable) return;
    if (const auto failure = line_.finishConnect()) {
      lineBroke(*failure);
      return;
    }
    setState(State::FirstPage);
    log_.note("Leitung steht: " + dialled_);
    return;
  }
  if (writable) flushLine();
  if (readable && line_.isOpen()) readLine(now);
}

void LineSession::onTime(Clock::time_point now) {
  if (connectDeadline_ && now >= *connectDeadline_) {
    connectDeadline_.reset();
    line_.close();
    owner_ = Owner::None;
    setState(State::Idle);
    log_.note("Keine erste Seite von " + dialled_);
    const std::string reason = dialled_ + ": keine Seite innerhalb der Wartezeit";
    if (connectTicket_) {
      answerConnect(ReturnCode::Timeout, reason);
    } else {
      notice(reason);
    }
  }
  settleWaits(now);
}

std::optional<std::string> LineSession::dialForProgram(const settings::DialEntry& entry, std::optional<unsigned> number,
                                                       Ticket ticket, Clock::time_point now) {
  if (inUse()) {
    // The programs come first: the person's own session at the window ends.
    hangUp(ReturnCode::Interrupted);
    notice("Ein Programm übernimmt die Leitung.");
  }
  if (auto failure = startDial(entry, number, Owner::Program, now)) return failure;
  connectTicket_ = ticket;
  return std::nullopt;
}

std::optional<std::string> LineSession::startDial(const settings::DialEntry& entry, std::optional<unsigned> number,
                                                  Owner owner, Clock::time_point now) {
  dialled_ = describe(entry);
  dialledEntry_ = number;
  line_.close();
  outgoing_.clear();
  meter_.reset();
  if (const auto failure = line_.open(entry, options_.decoderDir)) {
    owner_ = Owner::None;
    setState(State::Idle);
    log_.note("Anwahl gescheitert: " + *failure);
    return failure;
  }
  log_.note("Anwahl " + dialled_);
  sync_ = PageSyncCounter(entry.sync == settings::DialEntry::Sync::Dct ? PageSync::PerKey : PageSync::Page,
                          options_.quietTime);
  owner_ = owner;
  connectDeadline_ = now + options_.connectLimit;
  setState(line_.connecting() ? State::Dialling : State::FirstPage);
  return std::nullopt;
}

ReturnCode LineSession::notConnectedCode() const {
  if (owner_ == Owner::Window) return ReturnCode::NotConnected;
  return state_ == State::Lost ? ReturnCode::LineLost : ReturnCode::NotConnected;
}

bool LineSession::sendKey(KeyKind kind, std::uint8_t character) {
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
  if (!bytes) return false;
  outgoing_ += *bytes;
  sync_.keySent();
  log_.key(shown);
  if (observer_) observer_->keyTyped(shown, owner_);
  flushLine();
  return true;
}

bool LineSession::beginWait(Ticket ticket, std::chrono::seconds limit, Clock::time_point now) {
  const auto wait = sync_.beginWait();
  if (!wait) return true;
  waits_.push_back({ticket, now + limit, *wait});
  settleWaits(now);
  return false;
}

void LineSession::hangUp(ReturnCode waitersGet) {
  if (connectTicket_) answerConnect(waitersGet);
  connectDeadline_.reset();
  for (const PendingWait& w : waits_) answer_(w.ticket, waitersGet, {});
  waits_.clear();
  if (line_.isOpen()) log_.note("Verbindung beendet");
  line_.close();
  outgoing_.clear();
  owner_ = Owner::None;
  setState(State::Idle);
}

void LineSession::setState(State state) {
  state_ = state;
  if (observer_) observer_->lineChanged();
}

void LineSession::answerConnect(ReturnCode code, std::string text) {
  const Ticket ticket = *connectTicket_;
  connectTicket_.reset();
  answer_(ticket, code, std::move(text));
}

void LineSession::readLine(Clock::time_point now) {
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
    if (state_ == State::FirstPage) {
      // The counts start behind the first page's DCT.
      const auto end = bytes.find(static_cast<char>(cept::code::DCT));
      if (end == std::string_view::npos) {
        receiver_.feed(bytes);
        continue;
      }
      receiver_.feed(bytes.substr(0, end + 1));
      bytes.remove_prefix(end + 1);
      connectDeadline_.reset();
      pageSeen_ = true;
      sync_.start(now);
      setState(State::Connected);
      logPage();
      if (connectTicket_) answerConnect(ReturnCode::Ok);
    }
    if (state_ != State::Connected) continue;
    const std::size_t dcts = receiver_.feed(bytes);
    sync_.received(dcts, now);
    if (dcts > 0) {
      pageSeen_ = true;
      logPage();
    }
  }
  if (decoded && observer_) observer_->screenChanged();
  settleWaits(now);
}

void LineSession::logPage() {
  if (log_.isOpen()) log_.page(receiver_.dctCount(), cept::toUtf8Text(receiver_.screen()));
}

void LineSession::flushLine() {
  while (!outgoing_.empty() && line_.isOpen() && !line_.connecting()) {
    const ssize_t n = ::send(line_.fd(), outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n < 0) {
      lineBroke(std::strerror(errno));
      return;
    }
    outgoing_.erase(0, static_cast<std::size_t>(n));
  }
}

void LineSession::lineBroke(const std::string& reason) {
  log_.note("Leitung unterbrochen: " + reason);
  line_.close();
  outgoing_.clear();
  if (connectDeadline_) {
    // Before the first page the line never really stood.
    connectDeadline_.reset();
    owner_ = Owner::None;
    setState(State::Idle);
    if (connectTicket_) {
      answerConnect(ReturnCode::LineRefused, dialled_ + ": " + reason);
    } else {
      notice(dialled_ + ": " + reason);
    }
    return;
  }
  setState(State::Lost);
  notice("Leitung unterbrochen: " + reason);
  for (const PendingWait& w : waits_) answer_(w.ticket, ReturnCode::LineLost, reason);
  waits_.clear();
}

void LineSession::settleWaits(Clock::time_point now) {
  for (auto it = waits_.begin(); it != waits_.end();) {
    if (sync_.complete(it->wait, now)) {
      sync_.finished(it->wait);
      answer_(it->ticket, ReturnCode::Ok, {});
      it = waits_.erase(it);
    } else if (now >= it->deadline) {
      log_.note("Zeitüberschreitung beim Warten auf die Seite");
      answer_(it->ticket, ReturnCode::Timeout, {});
      it = waits_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---- the window's own use of the line ----

std::optional<std::string> LineSession::dialFromWindow(unsigned entry, Clock::time_point now) {
  if (programConnected()) return "Ein Programm hält die Leitung.";
  if (inUse()) return "Die Leitung steht schon.";
  settings::Status settingsError;
  const auto dialEntryFound = dialEntry(entry, &settingsError);
  if (!settingsError.ok()) return "Einstellungen nicht lesbar: " + settingsError.message();
  if (!dialEntryFound) return "Wähleintrag " + std::to_string(entry) + " existiert nicht.";
  if (const auto failure = startDial(*dialEntryFound, entry, Owner::Window, now)) {
    return "Anwahl gescheitert: " + *failure;
  }
  return std::nullopt;
}

std::optional<std::string> LineSession::hangUpFromWindow() {
  if (owner_ != Owner::Window || state_ == State::Idle) return "Keine eigene Verbindung des Fensters.";
  hangUp(ReturnCode::Interrupted);
  return std::nullopt;
}

std::optional<std::string> LineSession::typeFromWindow(KeyKind kind, std::uint8_t character) {
  if (programConnected()) return "Tastatur gesperrt: ein Programm ist verbunden.";
  if (owner_ != Owner::Window || state_ != State::Connected) return "Keine Verbindung: erst anwählen.";
  if (!sendKey(kind, character)) return "Dieses Zeichen kann nicht gesendet werden.";
  return std::nullopt;
}

}  // namespace kvt
