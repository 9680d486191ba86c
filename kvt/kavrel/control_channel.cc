#include "kvt/kavrel/control_channel.h"

#include <sys/socket.h>

#include <cerrno>
#include <utility>

#include "cept/ansi_export.h"
#include "cept/text_export.h"
#include "cp850/cp850.h"
#include "kvt/decoder_settings.h"
#include "settings/dial_entry.h"

namespace kvt {

using decoder::ReturnCode;

ControlChannel::ControlChannel(int fd, LineSession& line, SessionLog& log, PictureWriter picture)
    : fd_(fd), line_(line), log_(log), picture_(std::move(picture)) {}

std::optional<int> ControlChannel::watchedFd() const {
  if (!attached()) return std::nullopt;
  return fd_;
}

void ControlChannel::onReadable(Clock::time_point now) {
  char buffer[kMaxFrameSize + 1];
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_TRUNC | MSG_DONTWAIT);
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
    reply(0, ReturnCode::Internal, "unverständliche Anfrage");
    return;
  }
  handle(*request, now);
}

void ControlChannel::finish() {
  line_.hangUp(ReturnCode::Interrupted);
  finished_ = true;
}

void ControlChannel::reply(std::uint32_t id, ReturnCode code, std::string text) {
  if (fd_ < 0) return;
  Response response;
  response.id = id;
  response.code = decoder::toCode(code);
  response.text = std::move(text);
  const std::string packet = encode(response);
  // A library that no longer listens is noticed on the next read.
  (void)::send(fd_, packet.data(), packet.size(), MSG_NOSIGNAL);
}

void ControlChannel::handle(const Request& request, Clock::time_point now) {
  switch (request.operation) {
    case Operation::Hello: hello(request); return;
    case Operation::Connect: dial(request, now); return;
    case Operation::ConnectHost: dial(request, now); return;
    case Operation::Key: typeKey(request); return;
    case Operation::Wait: beginWait(request, now); return;
    case Operation::ReadText: readText(request); return;
    case Operation::ReadAnsi: readAnsi(request); return;
    case Operation::SavePicture: savePicture(request); return;
    case Operation::Disconnect: disconnect(request); return;
    case Operation::Terminate:
      line_.hangUp(ReturnCode::Interrupted);
      reply(request.id, ReturnCode::Ok);
      finished_ = true;
      return;
  }
}

void ControlChannel::hello(const Request& request) {
  if (request.number != kProtocolVersion) {
    reply(request.id, ReturnCode::DecoderStart,
          "Protokollversion " + std::to_string(request.number) + " statt " + std::to_string(kProtocolVersion));
    return;
  }
  const std::string opened = "Geöffnet von " + cp850::toUtf8(request.text);
  log_.note(opened);
  line_.notice(opened);
  reply(request.id, ReturnCode::Ok);
}

void ControlChannel::dial(const Request& request, Clock::time_point now) {
  if (line_.inUse() && line_.owner() == LineSession::Owner::Program) {
    reply(request.id, ReturnCode::AlreadyConnected);
    return;
  }
  std::optional<settings::DialEntry> entry;
  std::optional<unsigned> number;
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
    settings::Status settingsError;
    entry = dialEntry(request.number, &settingsError);
    if (!settingsError.ok()) {
      reply(request.id, ReturnCode::Settings, settingsError.message());
      return;
    }
    if (!entry) {
      reply(request.id, ReturnCode::NoDialEntry, "Eintrag " + std::to_string(request.number));
      return;
    }
    number = request.number;
  }
  if (const auto failure = line_.dialForProgram(*entry, number, request.id, now)) {
    reply(request.id, ReturnCode::LineRefused, *failure);
  }
}

bool ControlChannel::programLineUp(const Request& request) {
  if (line_.state() == LineSession::State::Connected && line_.owner() == LineSession::Owner::Program) return true;
  reply(request.id, line_.notConnectedCode());
  return false;
}

void ControlChannel::typeKey(const Request& request) {
  if (!programLineUp(request)) return;
  if (!line_.sendKey(request.keyKind, request.character)) {
    reply(request.id, ReturnCode::CannotType, "Zeichen " + std::to_string(request.character));
    return;
  }
  reply(request.id, line_.lineOpen() ? ReturnCode::Ok : ReturnCode::LineLost);
}

void ControlChannel::beginWait(const Request& request, Clock::time_point now) {
  if (!programLineUp(request)) return;
  if (line_.beginWait(request.id, std::chrono::seconds(request.number), now)) reply(request.id, ReturnCode::Ok);
}

void ControlChannel::disconnect(const Request& request) {
  // A line the person dialled at the window is not the program's to end.
  if (line_.state() == LineSession::State::Idle || line_.owner() == LineSession::Owner::Window) {
    reply(request.id, ReturnCode::NotConnected);
    return;
  }
  line_.hangUp(ReturnCode::Interrupted);
  reply(request.id, ReturnCode::Ok);
}

void ControlChannel::readText(const Request& request) {
  if (!line_.pageSeen()) {
    reply(request.id, ReturnCode::NoPage);
    return;
  }
  if (!cept::validTextArea(request.row0, request.col0, request.row1, request.col1)) {
    reply(request.id, ReturnCode::BadArgument);
    return;
  }
  reply(request.id, ReturnCode::Ok,
        cept::toText(line_.receiver().screen(), request.row0, request.col0, request.row1, request.col1));
}

void ControlChannel::readAnsi(const Request& request) {
  if (!line_.pageSeen()) {
    reply(request.id, ReturnCode::NoPage);
    return;
  }
  if (request.number >= cept::kRows) {
    reply(request.id, ReturnCode::BadArgument, "Zeile " + std::to_string(request.number));
    return;
  }
  if (request.number == 0 || ansiRows_.size() != cept::kRows) {
    const std::string page = cept::toAnsiText(line_.receiver().screen(), cept::AnsiColours::TrueColour);
    ansiRows_.clear();
    std::size_t start = 0;
    for (int row = 0; row < cept::kRows; ++row) {
      const std::size_t end = page.find('\n', start);
      ansiRows_.push_back(page.substr(start, end == std::string::npos ? std::string::npos : end - start));
      start = end == std::string::npos ? page.size() : end + 1;
    }
  }
  reply(request.id, ReturnCode::Ok, ansiRows_[request.number]);
}

void ControlChannel::savePicture(const Request& request) {
  if (!line_.pageSeen()) {
    reply(request.id, ReturnCode::NoPage);
    return;
  }
  const std::filesystem::path path(request.text);
  if (request.text.empty() || !path.is_absolute()) {
    reply(request.id, ReturnCode::BadArgument, "kein absoluter Pfad: " + request.text);
    return;
  }
  if (!picture_) {
    reply(request.id, ReturnCode::PictureNotSaved, "dieses Decoder-Programm zeichnet keine Bilder");
    return;
  }
  if (const auto failure = picture_(line_.receiver().screen(), path)) {
    log_.note("Seitenbild nicht gespeichert: " + *failure);
    reply(request.id, ReturnCode::PictureNotSaved, *failure);
    return;
  }
  reply(request.id, ReturnCode::Ok);
}

}  // namespace kvt
