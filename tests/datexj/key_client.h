#pragma once
// A small caller for tests: plays key sequences into datexj and returns the
// bytes that come back. Notation: '#' the send key, '*' the start key, '^'
// waits until one DCT per key typed has arrived (counting from the line's
// start, the welcome page's DCT included), any other byte types that CP850
// character. Each key goes out in a write of its own, as the decoder sends
// it.
//
// Three lines: in-process (a Session and Line in this process), a spawned
// `datexj --stdio`, and a TCP connection to `datexj --listen`.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datexj/access_guard.h"
#include "datexj/accounts.h"
#include "datexj/booking.h"
#include "datexj/line.h"
#include "datexj/session.h"
#include "datexj/status.h"

namespace datexj::testing {

class KeyClient {
 public:
  virtual ~KeyClient() = default;

  // Waits for the welcome page; returns its bytes.
  Result<std::string> connect();
  // Plays a key sequence; returns the bytes received while it played.
  Result<std::string> play(std::string_view sequence);
  // Types every byte as a character, with no key meaning (like a field
  // text); waits for nothing.
  Result<std::string> type(std::string_view cp850);

  // Sends bytes as they are, counted as the given number of keys (for
  // junk the notation cannot write).
  Status sendRaw(std::string_view bytes, std::size_t keys);

  const std::string& received() const { return received_; }
  std::size_t keysSent() const { return keysSent_; }
  std::size_t dctsReceived() const { return dctsReceived_; }
  void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

 protected:
  virtual Status send(std::string_view bytes) = 0;
  // Appends whatever arrives before the deadline; an error when the line
  // has ended or nothing came in time.
  virtual Status receive(std::string& into, std::chrono::milliseconds timeout) = 0;

 private:
  Status sendKey(std::string_view bytes);
  Status waitForDcts(std::string& collected);

  std::string received_;
  std::size_t keysSent_ = 0;
  std::size_t dctsReceived_ = 0;
  std::chrono::milliseconds timeout_{15000};
};

// A session in this process: no pipes, no threads, no pauses. Without a
// guard of its own the client keeps the records of wrong entries itself.
class InProcessClient final : public KeyClient {
 public:
  InProcessClient(const Accounts& accounts, Bookkeeper& bookkeeper, std::string sessionId = "test");
  InProcessClient(const Accounts& accounts, Bookkeeper& bookkeeper, AccessGuard& guard, std::string sessionId = "test");
  Session& session() { return session_; }
  // What the line would have done: the last key's answer ended the call.
  bool hungUp() const { return hungUp_; }
  // What the session gave the operator's log, one line each.
  const std::string& notes() const { return notes_; }

 protected:
  Status send(std::string_view bytes) override;
  Status receive(std::string& into, std::chrono::milliseconds timeout) override;

 private:
  MemoryGuard ownGuard_;
  Session session_;
  Line line_;
  std::string pending_;
  bool opened_ = false;
  bool hungUp_ = false;
  std::string notes_;
};

// `datexj --stdio` as a child process; its standard error stays the test's.
class StdioClient final : public KeyClient {
 public:
  // arguments come after "--stdio"; environment entries ("NAME=value")
  // are added to this process's environment for the child.
  static Result<std::unique_ptr<StdioClient>> spawn(const std::filesystem::path& program,
                                                    const std::vector<std::string>& arguments,
                                                    const std::vector<std::string>& environment = {});
  ~StdioClient() override;

  // Drops the line (closes both pipes) and waits for the program to end;
  // returns its exit code, or -signal when a signal ended it.
  int hangUp();
  // Ends the program at once with the signal, then waits for it.
  int kill(int signal);
  pid_t pid() const { return pid_; }

 protected:
  Status send(std::string_view bytes) override;
  Status receive(std::string& into, std::chrono::milliseconds timeout) override;

 private:
  StdioClient(pid_t pid, int toChild, int fromChild) : pid_(pid), toChild_(toChild), fromChild_(fromChild) {}
  int waitForExit();

  pid_t pid_;
  int toChild_;
  int fromChild_;
  int exitStatus_ = 0;
  bool exited_ = false;
};

// A TCP connection to `datexj --listen`.
class TcpClient final : public KeyClient {
 public:
  // source: the loopback address to call from (all of 127.0.0.0/8 is this
  // machine), so that tests can be several callers; empty: the system's choice.
  static Result<std::unique_ptr<TcpClient>> open(const std::string& host, std::uint16_t port,
                                                 const std::string& source = "");
  ~TcpClient() override;
  void hangUp();

 protected:
  Status send(std::string_view bytes) override;
  Status receive(std::string& into, std::chrono::milliseconds timeout) override;

 private:
  explicit TcpClient(int fd) : fd_(fd) {}
  int fd_;
};

// The path of the datexj program of this build.
std::filesystem::path datexjProgram();

}  // namespace datexj::testing
