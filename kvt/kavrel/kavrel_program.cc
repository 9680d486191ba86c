#include "kvt/kavrel/kavrel_program.h"

#include <utility>

namespace kvt {

KavrelProgram::KavrelProgram(int controlFd, Options options, SessionLog& log)
    : line_(std::move(options.line), log,
            [this](LineSession::Ticket ticket, decoder::ReturnCode code, std::string text) {
              control_.reply(ticket, code, std::move(text));
            }),
      control_(controlFd, line_, log, std::move(options.picture)) {}

std::vector<KavrelProgram::Watch> KavrelProgram::watches() const {
  std::vector<Watch> list;
  if (const auto fd = control_.watchedFd()) list.push_back({*fd, true, false});
  if (const auto watch = line_.watch()) list.push_back({watch->fd, watch->readable, watch->writable});
  return list;
}

std::optional<KavrelProgram::Clock::time_point> KavrelProgram::wakeAt() const { return line_.wakeAt(); }

void KavrelProgram::onReady(int fd, bool readable, bool writable, Clock::time_point now) {
  if (control_.watchedFd() == fd) {
    if (readable) control_.onReadable(now);
    return;
  }
  if (const auto watch = line_.watch(); watch && watch->fd == fd) line_.onReady(readable, writable, now);
}

void KavrelProgram::onTime(Clock::time_point now) { line_.onTime(now); }

}  // namespace kvt
