// N callers at once on loopback, each typing the window program's key path
// for several transfers, as the decoder types it: one write per key, and at
// each wait as many DCTs as keys. Measures the time from a key's write to
// its DCT; confirming keys (the login PIN's last digit and the transfer's
// confirmation), which verify a hash and book, are counted apart.
//
// "paced" runs keep the window program's own fixed pauses (150 ms before the
// login, 2.35 s before each transfer while it moves the transfer's eight
// list lines) and start the callers spread over the first pause, as people
// press the button; unpaced runs type flat out and show the saturation point.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "cept/codes.h"
#include "cept/keys.h"
#include "datexj/accounts.h"
#include "datexj/ledger.h"
#include "datexj/tcp_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Step {
  enum class Kind { Key, Wait, Pause } kind;
  std::string key;
  bool confirming = false;
  milliseconds pause{0};
};

std::vector<Step> windowProgramPath(int transfers, bool paced) {
  std::vector<Step> steps;
  auto keys = [&](std::string_view notation) {
    for (const char c : notation) {
      if (c == '^') steps.push_back({Step::Kind::Wait, {}});
      else if (c == '#') steps.push_back({Step::Kind::Key, cept::encodeSendKey()});
      else if (c == '*') steps.push_back({Step::Kind::Key, cept::encodeStartKey()});
      else steps.push_back({Step::Kind::Key, *cept::encodeCharacterKey(static_cast<std::uint8_t>(c))});
    }
  };
  auto confirming = [&] { steps.back().confirming = true; };
  auto pause = [&](milliseconds ms) {
    if (paced) steps.push_back({Step::Kind::Pause, {}, false, ms});
  };
  pause(milliseconds(150));
  keys("*38900#^11^43^#^");
  keys("999999960817");
  confirming();
  keys("^3^1^#^");
  for (int i = 0; i < transfers; ++i) {
    pause(milliseconds(2350));
    keys("507293#^Hans Meierhof#^100#^25^Rnr.: 123/95#^vom : 12.01.95#^#^#^9999999^60817^#");
    confirming();
    keys(i + 1 < transfers ? "^#^" : "^9^");
  }
  keys("*9#^");
  return steps;
}

struct Caller {
  int fd = -1;
  std::size_t next = 0;
  std::deque<std::pair<Clock::time_point, bool>> unanswered;  // keys written, DCT not yet seen
  bool welcomed = false;
  bool pausing = false;
  bool done = false;
};

double percentile(std::vector<double>& values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void BM_DatexjLoad(benchmark::State& state) {
  const int sessions = static_cast<int>(state.range(0));
  const int transfers = static_cast<int>(state.range(1));
  const bool paced = state.range(2) != 0;
  const auto steps = windowProgramPath(transfers, paced);

  auto accounts = datexj::Accounts::load(KVT_DATEXJ_SHIPPED_ACCOUNTS);
  if (!accounts.ok()) return state.SkipWithError(accounts.status().message().c_str());
  const auto directory = std::filesystem::temp_directory_path() / ("datexj-load-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);

  for (auto _ : state) {
    std::filesystem::remove(directory / "ledger.sqlite");
    auto ledger = datexj::Ledger::open(directory / "ledger.sqlite");
    if (!ledger.ok()) return state.SkipWithError(ledger.status().message().c_str());
    datexj::ServerConfig config;
    config.accounts = &accounts.value();
    config.bookkeeper = ledger.value().get();
    config.guard = ledger.value().get();
    auto server = datexj::TcpServer::listen(datexj::parseEndpoint("127.0.0.1:0").value(), std::move(config));
    if (!server.ok()) return state.SkipWithError(server.status().message().c_str());
    std::thread serving([&] { server.value()->run(); });

    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    std::vector<Caller> callers(static_cast<std::size_t>(sessions));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.value()->port());
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    bool connected = true;
    for (std::size_t i = 0; i < callers.size() && connected; ++i) {
      Caller& c = callers[i];
      c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      // The service holds a bounded number of sessions per address: the
      // callers come from 127.0.0.2 to 127.0.0.64 (all of 127/8 is loopback).
      sockaddr_in source{};
      source.sin_family = AF_INET;
      source.sin_addr.s_addr = htonl(0x7F000002u + static_cast<std::uint32_t>(i % 63));
      bind(c.fd, reinterpret_cast<sockaddr*>(&source), sizeof source);
      const int on = 1;
      setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      connected = connect(c.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.u64 = i;
      epoll_ctl(epoll, EPOLL_CTL_ADD, c.fd, &event);
    }
    if (!connected) state.SkipWithError("connect failed");

    std::vector<double> latencies;
    std::vector<double> confirmLatencies;
    using Wakeup = std::pair<Clock::time_point, std::size_t>;
    std::priority_queue<Wakeup, std::vector<Wakeup>, std::greater<>> wakeups;
    std::mt19937 random(4711);
    const auto started = Clock::now();
    int active = connected ? sessions : 0;

    // Goes on with a caller whose keys have all been answered: past waits,
    // into a pause, or typing keys up to the next wait.
    auto advance = [&](std::size_t index) {
      Caller& c = callers[index];
      while (!c.done && c.unanswered.empty() && !c.pausing) {
        if (c.next >= steps.size()) {
          c.done = true;
          --active;
          return;
        }
        const Step& step = steps[c.next];
        if (step.kind == Step::Kind::Wait) {
          ++c.next;
        } else if (step.kind == Step::Kind::Pause) {
          ++c.next;
          auto pause = step.pause;
          // The first pause spreads the callers' starts over its length.
          if (c.next == 1) pause = milliseconds(std::uniform_int_distribution<long>(0, 2350)(random));
          c.pausing = true;
          wakeups.emplace(Clock::now() + pause, index);
        } else {
          while (c.next < steps.size() && steps[c.next].kind == Step::Kind::Key) {
            const Step& key = steps[c.next++];
            c.unanswered.emplace_back(Clock::now(), key.confirming);
            if (send(c.fd, key.key.data(), key.key.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(key.key.size())) {
              c.done = true;
              --active;
              return;
            }
          }
        }
      }
    };

    epoll_event events[64];
    char buffer[8192];
    while (active > 0) {
      int timeout = 20000;
      if (!wakeups.empty()) {
        const auto wait = std::chrono::ceil<milliseconds>(wakeups.top().first - Clock::now()).count();
        timeout = static_cast<int>(std::clamp<long>(wait, 0, 20000));
      }
      const int ready = epoll_wait(epoll, events, 64, timeout);
      if (ready < 0) continue;
      if (ready == 0 && wakeups.empty()) {
        state.SkipWithError("no answer within 20 s");
        break;
      }
      for (int e = 0; e < ready; ++e) {
        const std::size_t index = events[e].data.u64;
        Caller& c = callers[index];
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          if (!c.done) --active;
          c.done = true;
          epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
          continue;
        }
        const auto now = Clock::now();
        for (ssize_t i = 0; i < n; ++i) {
          if (buffer[i] != static_cast<char>(cept::code::DCT)) continue;
          if (!c.welcomed) {
            c.welcomed = true;
            continue;
          }
          if (c.unanswered.empty()) continue;  // surplus DCTs would show as missing bookings below
          const auto [sent, confirming] = c.unanswered.front();
          c.unanswered.pop_front();
          (confirming ? confirmLatencies : latencies)
              .push_back(std::chrono::duration<double, std::micro>(now - sent).count());
        }
        if (c.welcomed) advance(index);
      }
      while (!wakeups.empty() && wakeups.top().first <= Clock::now()) {
        const std::size_t index = wakeups.top().second;
        wakeups.pop();
        callers[index].pausing = false;
        advance(index);
      }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    for (auto& c : callers) close(c.fd);
    close(epoll);
    server.value()->stop();
    serving.join();

    auto booked = ledger.value()->entries();
    const auto expected = static_cast<std::size_t>(sessions) * static_cast<std::size_t>(transfers);
    if (!booked.ok() || booked->size() != expected) state.SkipWithError("not every transfer booked exactly once");
    state.counters["sessions"] = sessions;
    state.counters["transfers"] = static_cast<double>(booked.ok() ? booked->size() : 0);
    state.counters["transfers_per_s"] = static_cast<double>(expected) / seconds;
    state.counters["keys_per_s"] = static_cast<double>(latencies.size() + confirmLatencies.size()) / seconds;
    state.counters["p50_us"] = percentile(latencies, 0.50);
    state.counters["p99_us"] = percentile(latencies, 0.99);
    state.counters["confirm_p50_us"] = percentile(confirmLatencies, 0.50);
    state.counters["confirm_p99_us"] = percentile(confirmLatencies, 0.99);
  }
  std::filesystem::remove_all(directory);
}

BENCHMARK(BM_DatexjLoad)
    ->ArgNames({"sessions", "transfers", "paced"})
    ->Args({1, 5, 0})
    ->Args({50, 5, 0})
    ->Args({200, 5, 0})
    ->Args({400, 5, 0})
    ->Args({200, 5, 1})
    ->Args({400, 5, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
