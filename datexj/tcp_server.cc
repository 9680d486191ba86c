#include "datexj/tcp_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sodium.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "cp850/literal.h"
#include "cept/encoder.h"
#include "datexj/line_io.h"
#include "datexj/secret.h"
#include "datexj/session.h"

namespace datexj {
namespace {

Status networkError(std::string message) { return Status::error(ErrorCode::Network, std::move(message)); }

std::string hostOf(const sockaddr* address) {
  char host[INET6_ADDRSTRLEN] = "?";
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, host, sizeof host);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, host, sizeof host);
  }
  return host;
}

std::string describe(const sockaddr* address) {
  char host[INET6_ADDRSTRLEN] = "?";
  std::uint16_t port = 0;
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    port = ntohs(v4->sin_port);
    return fmt::format("{}:{}", host, port);
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    port = ntohs(v6->sin6_port);
    return fmt::format("[{}]:{}", host, port);
  }
  return "?";
}

// Shown instead of the welcome page when the service has no room left.
std::string busyPage() {
  cept::Encoder page;
  page.beginPage().moveTo(10, 2).text(cp850::view<"Der Dienst ist zur Zeit ausgelastet.">());
  page.moveTo(12, 2).text(cp850::view<"Bitte wählen Sie später noch einmal.">()).endPage().dct();
  return page.take();
}

}  // namespace

Result<Endpoint> parseEndpoint(std::string_view text) {
  Endpoint endpoint{"127.0.0.1", std::string(text)};
  if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
    endpoint.host = std::string(text.substr(0, colon));
    endpoint.port = std::string(text.substr(colon + 1));
    if (endpoint.host.size() >= 2 && endpoint.host.front() == '[' && endpoint.host.back() == ']') {
      endpoint.host = endpoint.host.substr(1, endpoint.host.size() - 2);
    }
    if (endpoint.host.empty()) endpoint.host = "127.0.0.1";
  }
  const bool numeric = !endpoint.port.empty() && endpoint.port.size() <= 5 &&
                       endpoint.port.find_first_not_of("0123456789") == std::string::npos;
  if (!numeric || std::stoul(endpoint.port) > 65535) {
    return Status::error(ErrorCode::Usage, fmt::format("Ungültige Adresse \"{}\": erwartet wird HOST:PORT, "
                                                       "z. B. 127.0.0.1:20000.",
                                                       text));
  }
  return endpoint;
}

std::string makeSessionId() {
  unsigned char bytes[8];
  if (initialiseCrypto().ok()) {
    randombytes_buf(bytes, sizeof bytes);
  } else {
    std::memset(bytes, 0, sizeof bytes);
  }
  std::string id;
  for (const auto b : bytes) id += fmt::format("{:02x}", b);
  return id;
}

Result<std::unique_ptr<TcpServer>> TcpServer::listen(const Endpoint& endpoint, ServerConfig config) {
  if (config.accounts == nullptr || config.bookkeeper == nullptr || config.guard == nullptr) {
    return Status::error(ErrorCode::Internal, "Dienst ohne Konten oder Hauptbuch gestartet.");
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int rc = getaddrinfo(endpoint.host.c_str(), endpoint.port.c_str(), &hints, &found); rc != 0) {
    return networkError(fmt::format("Adresse {}:{} unbekannt: {}", endpoint.host, endpoint.port, gai_strerror(rc)));
  }
  int fd = -1;
  std::string failure = "keine Adresse";
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      failure = std::strerror(errno);
      continue;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      failure = std::strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return networkError(fmt::format("Auf {}:{} lässt sich nicht hören: {}", endpoint.host, endpoint.port, failure));

  const int stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd < 0) {
    close(fd);
    return networkError(fmt::format("Kein eventfd: {}", std::strerror(errno)));
  }
  std::unique_ptr<TcpServer> server(new TcpServer(fd, stopFd, std::move(config)));
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
    server->address_ = describe(reinterpret_cast<const sockaddr*>(&bound));
    if (bound.ss_family == AF_INET) server->port_ = ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    if (bound.ss_family == AF_INET6) server->port_ = ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
  }
  return server;
}

TcpServer::~TcpServer() {
  stop();
  reap(true);
  close(listenFd_);
  close(stopFd_);
}

void TcpServer::stop() {
  const std::uint64_t one = 1;
  // write() is async-signal-safe; an eventfd stays readable once written.
  [[maybe_unused]] const ssize_t n = write(stopFd_, &one, sizeof one);
}

Status TcpServer::run() {
  pollfd entries[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
  for (;;) {
    const int ready = poll(entries, 2, 1000);
    if (ready < 0 && errno != EINTR) {
      const std::string reason = std::strerror(errno);
      reap(true);
      return networkError(fmt::format("Warten auf Anrufe gescheitert: {}", reason));
    }
    if (entries[1].revents & POLLIN) break;
    // Sessions that have ended give their places back before new callers are counted.
    reap(false);
    if (ready > 0 && (entries[0].revents & POLLIN) && !accept()) {
      // Out of descriptors or memory: the waiting caller would wake us at
      // once again, so give the running sessions a moment to free some.
      pollfd stop{stopFd_, POLLIN, 0};
      poll(&stop, 1, 100);
    }
    reap(false);
  }
  reap(true);
  return {};
}

bool TcpServer::accept() {
  for (;;) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) return errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM;
    const int on = 1;
    // Answers are small and the caller waits for each one.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const auto* address = reinterpret_cast<const sockaddr*>(&peer);
    const std::string host = hostOf(address);
    const bool full = clients_.size() >= config_.maxSessions;
    if (full || sessionsPerHost_[host] >= config_.maxPerAddress) {
      // The busy page goes out without waiting: a caller that reads
      // nothing must not hold up the service's accepting thread.
      const std::string page = busyPage();
      [[maybe_unused]] const ssize_t sent = send(fd, page.data(), page.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      close(fd);
      if (config_.log) {
        config_.log(fmt::format("Anruf von {} abgewiesen: {}", describe(address),
                                full ? "Dienst ausgelastet" : "zu viele Sitzungen von dieser Adresse"));
      }
      if (sessionsPerHost_[host] == 0) sessionsPerHost_.erase(host);
      continue;
    }
    if (config_.idle.count() > 0) {
      // A session's socket blocks in its read: the timeout ends that read.
      timeval timeout{};
      timeout.tv_sec = static_cast<time_t>(config_.idle.count() / 1000);
      timeout.tv_usec = static_cast<suseconds_t>(config_.idle.count() % 1000 * 1000);
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ++accepted_;
    auto client = std::make_unique<Client>();
    client->fd = fd;
    client->host = host;
    ++sessionsPerHost_[host];
    Client& ref = *client;
    const std::string peerName = describe(address);
    clients_.push_back(std::move(client));
    try {
      ref.thread = std::thread([this, &ref, peerName] {
        if (config_.log) config_.log(fmt::format("Anruf von {}", peerName));
        serve(ref, peerName);
      });
    } catch (const std::system_error&) {
      // No thread for this caller: hang up on it, the others go on.
      close(fd);
      if (--sessionsPerHost_[host] == 0) sessionsPerHost_.erase(host);
      clients_.pop_back();
    }
  }
}

void TcpServer::serve(Client& client, const std::string& caller) {
  try {
    Session session(*config_.accounts, *config_.bookkeeper, *config_.guard, makeSessionId());
    LineOptions options;
    options.baud = config_.baud;
    options.stopFd = stopFd_;
    options.log = config_.log;
    options.caller = caller;
    options.wrongEntryDelay = config_.wrongEntryDelay;
    options.idle = config_.idle;
    options.rehash = config_.rehash;
    const Status status = serveLine(client.fd, client.fd, session, options);
    if (config_.log) {
      config_.log(status.ok() ? fmt::format("Sitzung {} beendet", session.id())
                              : fmt::format("Sitzung {} abgebrochen: {}", session.id(), status.message()));
    }
  } catch (const std::exception& e) {
    // One caller's fault ends only that caller's session.
    if (config_.log) config_.log(fmt::format("Sitzung abgebrochen: {}", e.what()));
  }
  shutdown(client.fd, SHUT_RDWR);
  client.done = true;
}

void TcpServer::reap(bool all) {
  if (all) {
    // Wakes the sessions that wait in a read or a write; the descriptors
    // stay open until their threads have been joined.
    for (const auto& client : clients_) shutdown(client->fd, SHUT_RDWR);
  }
  for (auto it = clients_.begin(); it != clients_.end();) {
    Client& client = **it;
    if (!all && !client.done) {
      ++it;
      continue;
    }
    if (client.thread.joinable()) client.thread.join();
    close(client.fd);
    if (--sessionsPerHost_[client.host] == 0) sessionsPerHost_.erase(client.host);
    it = clients_.erase(it);
  }
}

}  // namespace datexj
