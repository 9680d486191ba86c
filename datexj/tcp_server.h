#pragma once
// Many sessions over TCP, one thread each, so that a slow or broken caller
// holds up nobody else. stop() may be called from any thread and from a
// signal handler; run() then closes every session and returns.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "datexj/access_guard.h"
#include "datexj/accounts.h"
#include "datexj/booking.h"
#include "datexj/session.h"
#include "datexj/status.h"

namespace datexj {

struct ServerConfig {
  const Accounts* accounts = nullptr;
  Bookkeeper* bookkeeper = nullptr;
  AccessGuard* guard = nullptr;
  int baud = 0;
  std::size_t maxSessions = 1000;
  // One address holds at most this many sessions, so that one caller
  // cannot take the lines of all the others.
  std::size_t maxPerAddress = 16;
  // A caller that sends nothing for this long is hung up; zero: never.
  std::chrono::milliseconds idle{std::chrono::minutes(10)};
  std::chrono::milliseconds wrongEntryDelay{1000};
  std::function<void(std::string_view)> log;  // UTF-8 lines; called from session threads
  std::function<Status(const RehashedPin&)> rehash;  // called from session threads; may be empty
};

// "HOST:PORT", "[IPv6]:PORT", ":PORT" or "PORT"; no host means loopback.
struct Endpoint {
  std::string host;
  std::string port;
};
Result<Endpoint> parseEndpoint(std::string_view text);

// A fresh random session name for the ledger.
std::string makeSessionId();

class TcpServer {
 public:
  static Result<std::unique_ptr<TcpServer>> listen(const Endpoint& endpoint, ServerConfig config);
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  std::uint16_t port() const { return port_; }
  const std::string& address() const { return address_; }

  // Serves until stop(); returns after every session has ended.
  Status run();
  void stop();

  std::uint64_t sessionsAccepted() const { return accepted_.load(); }

 private:
  struct Client {
    int fd = -1;
    std::string host;  // the caller's address without its port
    std::thread thread;
    std::atomic<bool> done{false};
  };

  TcpServer(int listenFd, int stopFd, ServerConfig config) : listenFd_(listenFd), stopFd_(stopFd), config_(std::move(config)) {}
  // False when the system has no room for another connection just now.
  bool accept();
  void reap(bool all);
  void serve(Client& client, const std::string& caller);

  int listenFd_;
  int stopFd_;
  ServerConfig config_;
  std::uint16_t port_ = 0;
  std::string address_;
  std::list<std::unique_ptr<Client>> clients_;
  std::map<std::string, std::size_t> sessionsPerHost_;  // of the clients in clients_
  std::atomic<std::uint64_t> accepted_{0};
};

}  // namespace datexj
