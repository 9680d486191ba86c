#include "kvt/kavrel/decoder_program.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cept/codes.h"
#include "cept/cp850.h"
#include "cept/keys.h"
#include "cept/text_export.h"
#include "kvt/decoder_settings.h"

namespace kvt {

using decoder::ReturnCode;

DecoderProgram::DecoderProgram(int controlFd, Options options, SessionLog& log)
    : control_(controlFd), options_(std::move(options)), log_(log) {}

std::vector<DecoderProgram::Watch> DecoderProgram::watches() const {
  std::vector<Watch> list;
  if (!finished_) list.push_back({control_, true, false});
  if (line_.isOpen()) list.push_back({line_.fd(), !line_.connecting(), line_.connecting() || !outgoing_.empty()});
  return list;
}

std::optional<DecoderProgram::Clock::time_point> DecoderProgram::wakeAt() const {
  std::optional<Clock::time_point> earliest;
  const auto consider = [&](Clock::time_point t) {
    if (!earliest || t < *earliest) earliest = t;
  };
  if (connectRequest_) consider(connectDeadline_);
  for (const PendingWait& w : waits_) {
    consider(w.deadline);
    if (const auto recheck = sync_.recheckAt(w.wait)) consider(*recheck);
  }
  return earliest;
}

void DecoderProgram::onReady(int fd, bool readable, bool writable, Clock::time_point now) {
  if (fd == control_ && readable) {
    readControl(now);
    return;
  }
  if (!line_.isOpen() || fd != line_.fd()) return;
  if (line_.connecting()) {
    if (!writable && !readable) return;
    if (const auto failure = line_.finishConnect()) {
      lineBroke(*failure);
      return;
    }
    state_ = LineState::FirstPage;
    log_.note("Leitung steht: " + dialled_);
    return;
  }
  if (writable) flushLine();
  if (readable && line_.isOpen()) readLine(now);
}

void DecoderProgram::onTime(Clock::time_point now) {
  if (connectRequest_ && now >= connectDeadline_) {
    const std::uint32_t id = *connectRequest_;
    connectRequest_.reset();
    line_.close();
    state_ = LineState::Idle;
    log_.note("Keine erste Seite von " + dialled_);
    reply(id, ReturnCode::Timeout, dialled_ + ": keine Seite innerhalb der Wartezeit");
  }
  settleWaits(now);
}

void DecoderProgram::readControl(Clock::time_point now) {
  char buffer[kMaxFrameSize + 1];
  const ssize_t n = ::recv(control_, buffer, sizeof buffer, MSG_TRUNC | MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {  // the calling program has closed the library or has ended
    hangUp(ReturnCode::Interrupted);
    finished_ = true;
    return;
  }
  const auto request = static_cast<std::size_t>(n) <= kMaxFrameSize
                           ? decodeRequest(std::string_view(buffer, static_cast<std::size_t>(n)))
                           : std::nullopt;
  if (!request) {
    log_.note("Unverständliche Anfrage verworfen");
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
      log_.note("Geöffnet von " + cept::cp850::toUtf8(request.text));
      reply(request.id, ReturnCode::Ok);
      return;
    case Operation::Connect: dial(request, now); return;
    case Operation::Key: typeKey(request); return;
    case Operation::Wait: beginWait(request, now); return;
    case Operation::ReadText: readText(request); return;
    case Operation::Disconnect: {
      if (state_ == LineState::Idle) {
        reply(request.id, ReturnCode::NotConnected);
        return;
      }
      hangUp(ReturnCode::Interrupted);
      reply(request.id, ReturnCode::Ok);
      return;
    }
    case Operation::Terminate:
      hangUp(ReturnCode::Interrupted);
      reply(request.id, ReturnCode::Ok);
      finished_ = true;
      return;
  }
}

void DecoderProgram::reply(std::uint32_t id, ReturnCode code, std::string text) {
  Response response;
  response.id = id;
  response.code = decoder::toCode(code);
  response.text = std::move(text);
  const std::string packet = encode(response);
  // A library that no longer listens is noticed on the next read.
  (void)::send(control_, packet.data(), packet.size(), MSG_NOSIGNAL);
}

void DecoderProgram::dial(const Request& request, Clock::time_point now) {
  if (state_ == LineState::Dialling || state_ == LineState::FirstPage || state_ == LineState::Connected) {
    reply(request.id, ReturnCode::AlreadyConnected);
    return;
  }
  SettingsError settingsError;
  const auto entry = dialEntry(request.number, &settingsError);
  if (!settingsError.message.empty()) {
    reply(request.id, ReturnCode::Settings, settingsError.message);
    return;
  }
  if (!entry) {
    reply(request.id, ReturnCode::NoDialEntry, "Eintrag " + std::to_string(request.number));
    return;
  }
  dialled_ = describe(*entry);
  line_.close();
  outgoing_.clear();
  if (const auto failure = line_.open(*entry, options_.decoderDir)) {
    state_ = LineState::Idle;
    log_.note("Anwahl gescheitert: " + *failure);
    reply(request.id, ReturnCode::LineRefused, *failure);
    return;
  }
  log_.note("Anwahl " + dialled_);
  sync_ = PageSyncCounter(entry->sync == settings::DialEntry::Sync::Dct ? PageSync::PerKey : PageSync::Page,
                          options_.quietTime);
  state_ = line_.connecting() ? LineState::Dialling : LineState::FirstPage;
  connectRequest_ = request.id;
  connectDeadline_ = now + options_.connectLimit;
}

ReturnCode DecoderProgram::notConnectedCode() const {
  return state_ == LineState::Lost ? ReturnCode::LineLost : ReturnCode::NotConnected;
}

void DecoderProgram::typeKey(const Request& request) {
  if (state_ != LineState::Connected) {
    reply(request.id, notConnectedCode());
    return;
  }
  std::optional<std::string> bytes;
  std::string shown;
  switch (request.keyKind) {
    case KeyKind::Start:
      bytes = cept::encodeStartKey();
      shown = "*";
      break;
    case KeyKind::Send:
      bytes = cept::encodeSendKey();
      shown = "#";
      break;
    case KeyKind::Character:
      bytes = cept::encodeCharacterKey(request.character);
      shown = SessionLog::maskedKey(request.character);
      break;
  }
  if (!bytes) {
    reply(request.id, ReturnCode::CannotType, "Zeichen " + std::to_string(request.character));
    return;
  }
  outgoing_ += *bytes;
  sync_.keySent();
  log_.key(shown);
  flushLine();
  reply(request.id, line_.isOpen() ? ReturnCode::Ok : ReturnCode::LineLost);
}

void DecoderProgram::beginWait(const Request& request, Clock::time_point now) {
  if (state_ != LineState::Connected) {
    reply(request.id, notConnectedCode());
    return;
  }
  const auto wait = sync_.beginWait();
  if (!wait) {
    reply(request.id, ReturnCode::Ok);
    return;
  }
  waits_.push_back({request.id, now + std::chrono::seconds(request.number), *wait});
  settleWaits(now);
}

void DecoderProgram::readText(const Request& request) {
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

void DecoderProgram::hangUp(ReturnCode waitersGet) {
  if (connectRequest_) {
    reply(*connectRequest_, waitersGet);
    connectRequest_.reset();
  }
  for (const PendingWait& w : waits_) reply(w.id, waitersGet);
  waits_.clear();
  if (line_.isOpen()) log_.note("Verbindung beendet");
  line_.close();
  outgoing_.clear();
  state_ = LineState::Idle;
}

void DecoderProgram::readLine(Clock::time_point now) {
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(line_.fd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n <= 0) {
      lineBroke(n == 0 ? "Gegenstelle hat aufgelegt" : std::strerror(errno));
      return;
    }
    std::string_view bytes(buffer, static_cast<std::size_t>(n));
    if (state_ == LineState::FirstPage) {
      // The counts start behind the first page's DCT.
      const auto end = bytes.find(static_cast<char>(cept::code::DCT));
      if (end == std::string_view::npos) {
        decoder_.feed(bytes);
        continue;
      }
      decoder_.feed(bytes.substr(0, end + 1));
      bytes.remove_prefix(end + 1);
      state_ = LineState::Connected;
      pageSeen_ = true;
      sync_.start(now);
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
  settleWaits(now);
}

void DecoderProgram::logPage() {
  if (log_.isOpen()) log_.page(decoder_.dctCount(), cept::toUtf8Text(decoder_.screen()));
}

void DecoderProgram::flushLine() {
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

void DecoderProgram::lineBroke(const std::string& reason) {
  log_.note("Leitung unterbrochen: " + reason);
  line_.close();
  outgoing_.clear();
  if (connectRequest_) {
    // Before the first page the line never really stood.
    reply(*connectRequest_, ReturnCode::LineRefused, dialled_ + ": " + reason);
    connectRequest_.reset();
    state_ = LineState::Idle;
    return;
  }
  state_ = LineState::Lost;
  for (const PendingWait& w : waits_) reply(w.id, ReturnCode::LineLost, reason);
  waits_.clear();
}

void DecoderProgram::settleWaits(Clock::time_point now) {
  for (auto it = waits_.begin(); it != waits_.end();) {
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

}  // namespace kvt
