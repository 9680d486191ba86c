#include "tests/support/child_process.h"

#include <fcntl.h>
#include <pty.h>
#include <poll.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

extern char** environ;

namespace test_support {
namespace {

std::vector<std::string> environmentFor(const ChildCommand& command) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    const auto replaced = [&](std::string_view other) { return other == name; };
    if (std::any_of(command.unset.begin(), command.unset.end(), replaced)) continue;
    if (std::any_of(command.set.begin(), command.set.end(), [&](const auto& pair) { return replaced(pair.first); })) continue;
    result.emplace_back(text);
  }
  for (const auto& [name, value] : command.set) result.push_back(name + "=" + value);
  return result;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ChildProcess::ChildProcess(const ChildCommand& command) {
  std::vector<std::string> arguments = command.arguments;
  std::vector<std::string> environment = environmentFor(command);
  const std::vector<char*> argv = pointersTo(arguments);
  const std::vector<char*> envp = pointersTo(environment);
  const std::string directory = command.directory.string();

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  int terminal = -1, terminalSide = -1;
  if (command.onTerminal) {
    if (::openpty(&terminal, &terminalSide, nullptr, nullptr, nullptr) != 0) return;
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
    if (command.runAs) {
      [[maybe_unused]] const int owned = ::fchown(terminalSide, *command.runAs, *command.runAs);
    }
  } else {
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    const bool errorsMade = command.errorsOnTerminal ? ::openpty(&err[0], &err[1], nullptr, nullptr, nullptr) == 0
                                                     : ::pipe2(err, O_CLOEXEC) == 0;
    if (::pipe2(out, O_CLOEXEC) != 0 || !errorsMade) {
      ::close(in[0]), ::close(in[1]);
      return;
    }
    if (command.errorsOnTerminal) ::fcntl(err[0], F_SETFD, FD_CLOEXEC);
  }
  const std::string outputTo = command.outputTo.string();
  pid_ = ::fork();
  if (pid_ == 0) {
    if (command.onTerminal) {
      ::setsid();
      ::ioctl(terminalSide, TIOCSCTTY, 0);
      for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(terminalSide, stream);
      ::close(terminalSide);
    } else {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      if (command.errorsOnTerminal) ::close(err[1]);
    }
    if (!outputTo.empty()) {
      const int file = ::open(outputTo.c_str(), O_WRONLY | O_CLOEXEC);
      if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0) ::_exit(125);
    }
    if (command.runAs && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(*command.runAs) != 0 || ::setuid(*command.runAs) != 0) ::_exit(126);
    }
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (command.onTerminal) {
    ::close(terminalSide);
    input_ = pid_ > 0 ? ::fcntl(terminal, F_DUPFD_CLOEXEC, 0) : -1;
    output_ = terminal;
  } else {
    ::close(in[0]), ::close(out[1]), ::close(err[1]);
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
  }
  if (pid_ < 0) {
    closeIfOpen(input_), closeIfOpen(output_), closeIfOpen(errors_);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  closeIfOpen(input_), closeIfOpen(output_), closeIfOpen(errors_);
}

bool ChildProcess::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(input_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void ChildProcess::closeInput() { closeIfOpen(input_); }

bool ChildProcess::readSome(Deadline deadline) {
  pollfd fds[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
  if (output_ < 0 && errors_ < 0) return false;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
  if (ready < 0) return errno == EINTR;
  std::string* targets[2] = {&result_.out, &result_.err};
  int* owners[2] = {&output_, &errors_};
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      targets[i]->append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      closeIfOpen(*owners[i]);
    }
  }
  return true;
}

bool ChildProcess::readUntil(std::string_view text, Deadline deadline) { return readUntil(text, 1, deadline); }

bool ChildProcess::readUntil(std::string_view text, std::size_t times, Deadline deadline) {
  const auto seen = [&] {
    std::size_t count = 0;
    for (std::size_t at = result_.out.find(text); at != std::string::npos; at = result_.out.find(text, at + 1)) ++count;
    return count;
  };
  while (seen() < times) {
    if (!readSome(deadline)) return false;
  }
  return true;
}

ChildResult ChildProcess::finish(Deadline deadline) {
  closeInput();
  while (readSome(deadline)) {
  }
  if (pid_ <= 0) return result_;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      pid_ = -pid_;  // reaped
      result_.timedOut = true;
      return result_;
    }
    ::usleep(10000);
  }
  result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  pid_ = -pid_;  // reaped
  return result_;
}

ChildResult run(const ChildCommand& command, std::chrono::seconds timeout) {
  ChildProcess child(command);
  if (!child.started()) return {};
  return child.finish(std::chrono::steady_clock::now() + timeout);
}

std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (command) state ppid ...": the command may hold blanks and parentheses.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == parent) {
      children.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return children;
}

LedgerListing listLedger(const std::filesystem::path& datexj) {
  ChildCommand command;
  command.arguments = {datexj.string(), "ledger", "--csv"};
  const ChildResult result = run(command);
  LedgerListing listing{result.exitCode, result.err, {}};
  std::istringstream in(result.out);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) listing.bookings.push_back(line);
  return listing;
}

}  // namespace test_support
