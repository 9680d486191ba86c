/*
 * Turns a short key notation into the bytes a terminal would send and gathers the answers. play()
 * goes through the sequence byte by byte: sendKey() sends and counts a key, and '^' calls
 * waitForDcts(), which reads until the DCT count has caught up with the key count. Both counters
 * run from the start of the line and are not reset, so bytes sent with a wrong key count upset
 * every later wait. The base class works only through send() and receive(), which the subclasses
 * supply with a session in memory, a child's pipes or a socket.
 */
#include "tests/datexj/key_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "cept/codes.h"
#include "cept/keys.h"

extern char** environ;

namespace datexj::testing {
namespace {

using Clock = std::chrono::steady_clock;

Status lineError(std::string message) { return Status::error(ErrorCode::Io, std::move(message)); }

// A DCT is a single byte and cannot be split between two chunks, so each chunk can be counted by
// itself.
std::size_t countDcts(std::string_view bytes) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), static_cast<char>(cept::code::DCT)));
}

// Reads what a descriptor has within the timeout.
Status readSome(int fd, std::string& into, std::chrono::milliseconds timeout, bool socket) {
  pollfd entry{fd, POLLIN, 0};
  // The deadline is fixed before the loop, so interrupted calls do not lengthen the timeout.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return lineError("Zeitüberschreitung: keine Antwort vom Dienst");
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return lineError(fmt::format("poll: {}", std::strerror(errno)));
    // Back to the top, where the time left decides whether this was the timeout.
    if (ready == 0) continue;
    char buffer[4096];
    const ssize_t n = socket ? recv(fd, buffer, sizeof buffer, 0) : read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the other end has closed. poll() reports a hang-up as ready too, so it is noticed
    // here and not only at the deadline.
    if (n <= 0) return lineError("Die Leitung ist beendet.");
    into.append(buffer, static_cast<std::size_t>(n));
    return {};
  }
}

// One call may take only part of the bytes; the loop goes on with the rest. MSG_NOSIGNAL turns a
// broken connection into an error, but write() has no such flag, so the caller must deal with
// SIGPIPE on a pipe.
Status writeAll(int fd, std::string_view bytes, bool socket) {
  while (!bytes.empty()) {
    const ssize_t n = socket ? ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) : write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return lineError(fmt::format("Senden gescheitert: {}", std::strerror(errno)));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

// With no key sent yet, this waits for exactly one DCT, the welcome page's.
Result<std::string> KeyClient::connect() {
  std::string collected;
  if (auto status = waitForDcts(collected); !status.ok()) return status;
  return collected;
}

Result<std::string> KeyClient::play(std::string_view sequence) {
  std::string collected;
  for (const char c : sequence) {
    Status status;
    if (c == '^') {
      status = waitForDcts(collected);
    } else if (c == '#') {
      status = sendKey(cept::encodeSendKey());
    } else if (c == '*') {
      status = sendKey(cept::encodeStartKey());
    } else {
      const auto bytes = cept::encodeCharacterKey(static_cast<std::uint8_t>(c));
      if (!bytes) {
        // The step through unsigned char matters where char is signed: 0x81 is then -127 and would
        // print as FFFFFF81.
        status = Status::error(ErrorCode::Usage, fmt::format("Das Zeichen 0x{:02X} lässt sich nicht als Taste senden.",
                                                             static_cast<unsigned>(static_cast<unsigned char>(c))));
      } else {
        status = sendKey(*bytes);
      }
    }
    // Keys before the failing one have been sent and stay counted. What they brought back is lost
    // to the caller here but remains in received().
    if (!status.ok()) return status;
  }
  return collected;
}

// The answers stay unread until the next '^' or connect(), which then waits for these keys as
// well.
Result<std::string> KeyClient::type(std::string_view cp850) {
  for (const char c : cp850) {
    const auto bytes = cept::encodeCharacterKey(static_cast<std::uint8_t>(c));
    if (!bytes) {
      return Status::error(ErrorCode::Usage, fmt::format("Das Zeichen 0x{:02X} lässt sich nicht als Taste senden.",
                                                         static_cast<unsigned>(static_cast<unsigned char>(c))));
    }
    if (auto status = sendKey(*bytes); !status.ok()) return status;
  }
  return std::string();
}

Status KeyClient::sendRaw(std::string_view bytes, std::size_t keys) {
  if (auto status = send(bytes); !status.ok()) return status;
  keysSent_ += keys;
  return {};
}

// A key counts only once it is sent; otherwise the next wait would expect a DCT that cannot come.
Status KeyClient::sendKey(std::string_view bytes) {
  if (auto status = send(bytes); !status.ok()) return status;
  ++keysSent_;
  return {};
}

// After three keys, for example, four DCTs are wanted. If they have already arrived, nothing is
// read and collected stays as it is.
Status KeyClient::waitForDcts(std::string& collected) {
  const std::size_t wanted = keysSent_ + 1;  // the welcome page ends with one too
  while (dctsReceived_ < wanted) {
    std::string chunk;
    // The timeout applies to each receive() anew, so a wait may last longer in total while bytes
    // keep coming.
    if (auto status = receive(chunk, timeout_); !status.ok()) {
      return Status::error(status.code(), fmt::format("{} ({} von {} DCT)", status.message(), dctsReceived_, wanted));
    }
    // A chunk may hold more DCTs than wanted; the surplus stays counted and shortens the next
    // wait.
    dctsReceived_ += countDcts(chunk);
    received_ += chunk;
    collected += chunk;
  }
  return {};
}

// Members are built in the order of their declaration: ownGuard_ must come before session_, and
// session_ before line_, since each is handed to the next.
InProcessClient::InProcessClient(const Accounts& accounts, Bookkeeper& bookkeeper, std::string sessionId)
    : session_(accounts, bookkeeper, ownGuard_, std::move(sessionId)), line_(session_) {}

// The session gets the caller's guard instead of ownGuard_, so several clients can share one set
// of records.
InProcessClient::InProcessClient(const Accounts& accounts, Bookkeeper& bookkeeper, AccessGuard& guard,
                                 std::string sessionId)
    : session_(accounts, bookkeeper, guard, std::move(sessionId)), line_(session_) {}

Status InProcessClient::send(std::string_view bytes) {
  // Opening on first use puts the welcome page ahead of any answer in pending_, even when a test
  // sends before it calls connect().
  if (!opened_) {
    pending_ += line_.open();
    opened_ = true;
  }
  if (hungUp_) return lineError("Die Leitung ist beendet.");
  line_.receive(bytes, [&](const Line::Reply& reply) {
    pending_ += reply.bytes;
    if (!reply.note.empty()) notes_ += reply.note + '\n';
    hungUp_ = reply.hangUp;
    // Once a reply hangs up, later sends fail, but receive() still hands out what is in pending_,
    // the last reply included.
    return !hungUp_;
  });
  return {};
}

Status InProcessClient::receive(std::string& into, std::chrono::milliseconds) {
  if (!opened_) {
    pending_ += line_.open();
    opened_ = true;
  }
  // Answers are made during send(), so an empty buffer cannot fill by waiting: the error comes at
  // once and the timeout is ignored.
  if (pending_.empty()) return lineError("Der Dienst hat nicht geantwortet.");
  into += pending_;
  pending_.clear();
  return {};
}

Result<std::unique_ptr<StdioClient>> StdioClient::spawn(const std::filesystem::path& program,
                                                        const std::vector<std::string>& arguments,
                                                        const std::vector<std::string>& environment) {
  int toChild[2];
  int fromChild[2];
  // O_CLOEXEC keeps the original pipe ends out of the child; the copies made by dup2 do not carry
  // the flag. If the child kept the writing end of its own input, it would never see that input
  // end.
  if (pipe2(toChild, O_CLOEXEC) != 0) return lineError(fmt::format("pipe: {}", std::strerror(errno)));
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return lineError(fmt::format("pipe: {}", std::strerror(errno)));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);

  std::vector<std::string> args = {program.string(), "--stdio"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not grow or change from here until
  // the program has started.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // The name includes the '=': an override "PATH=/bin" replaces PATH but leaves PATHEXT alone.
    const auto name = entry.substr(0, entry.find('=') + 1);
    const bool overridden = std::any_of(environment.begin(), environment.end(),
                                        [&](const std::string& o) { return o.starts_with(name); });
    if (!overridden) env.emplace_back(entry);
  }
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up the child's ends. While it held fromChild[1] open itself, reading
  // would not report the end of the child's output.
  close(toChild[0]);
  close(fromChild[1]);
  if (rc != 0) {
    close(toChild[1]);
    close(fromChild[0]);
    // posix_spawn returns the error number, so rc is used here and not errno.
    return lineError(fmt::format("{} lässt sich nicht starten: {}", program.string(), std::strerror(rc)));
  }
  return std::unique_ptr<StdioClient>(new StdioClient(pid, toChild[1], fromChild[0]));
}

StdioClient::~StdioClient() {
  if (!exited_) hangUp();
}

Status StdioClient::send(std::string_view bytes) {
  if (toChild_ < 0) return lineError("Die Leitung ist beendet.");
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  // While blocked, a SIGPIPE from the write stays pending for this thread and the write itself
  // fails with an error that can be returned.
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  Status status = writeAll(toChild_, bytes, false);
  // A SIGPIPE raised by this write must not reach the test program.
  timespec none{};
  // With a zero timeout this only collects what is pending. It has to happen before the old mask
  // returns, or the signal would be delivered then.
  while (sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return status;
}

Status StdioClient::receive(std::string& into, std::chrono::milliseconds timeout) {
  if (fromChild_ < 0) return lineError("Die Leitung ist beendet.");
  return readSome(fromChild_, into, timeout, false);
}

int StdioClient::hangUp() {
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ >= 0) close(fromChild_);
  // The value -1 makes later sends and receives fail and keeps waitForExit() from closing the same
  // numbers again.
  toChild_ = fromChild_ = -1;
  return waitForExit();
}

int StdioClient::kill(int signal) {
  // Once the child has been waited for, its pid may belong to another process, so no signal is
  // sent then.
  if (!exited_) ::kill(pid_, signal);
  return waitForExit();
}

int StdioClient::waitForExit() {
  // A child can be waited for only once; later calls get the stored status.
  if (exited_) return exitStatus_;
  // A program that does not end within ten seconds is a fault: end it.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    // -1000 can be neither an exit code (0 to 255) nor a negated signal number.
    if (done < 0 && errno != EINTR) return -1000;
    if (Clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      // SIGKILL cannot be caught or ignored, so this wait may block.
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  exited_ = true;
  // After kill() the pipes are still open; after hangUp() both are -1 already.
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ >= 0) close(fromChild_);
  toChild_ = fromChild_ = -1;
  // An exit with code 3 gives 3, an end by SIGKILL gives -9.
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return exitStatus_;
}

Result<std::unique_ptr<TcpClient>> TcpClient::open(const std::string& host, std::uint16_t port,
                                                   const std::string& source) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Status::error(ErrorCode::Network, fmt::format("socket: {}", std::strerror(errno)));
  if (!source.empty()) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // The port stays 0, so the system picks one. inet_pton takes numeric addresses only and
    // returns 1 on success.
    if (inet_pton(AF_INET, source.c_str(), &local.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      close(fd);
      return Status::error(ErrorCode::Network, fmt::format("Absender {} nicht nutzbar", source));
    }
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    close(fd);
    return Status::error(ErrorCode::Network, fmt::format("Ungültige Adresse {}", host));
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // The text is fetched before close(), which may overwrite errno.
    const std::string reason = std::strerror(errno);
    close(fd);
    return Status::error(ErrorCode::Network, fmt::format("Verbindung zu {}:{} gescheitert: {}", host, port, reason));
  }
  const int on = 1;
  // Without this the system may hold back a small write until earlier data is acknowledged, and
  // each key is a small write of its own.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return std::unique_ptr<TcpClient>(new TcpClient(fd));
}

TcpClient::~TcpClient() { hangUp(); }

void TcpClient::hangUp() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

Status TcpClient::send(std::string_view bytes) {
  if (fd_ < 0) return lineError("Die Leitung ist beendet.");
  return writeAll(fd_, bytes, true);
}

Status TcpClient::receive(std::string& into, std::chrono::milliseconds timeout) {
  if (fd_ < 0) return lineError("Die Leitung ist beendet.");
  return readSome(fd_, into, timeout, true);
}

std::filesystem::path datexjProgram() { return KVT_DATEXJ_PROGRAM; }

}  // namespace datexj::testing
