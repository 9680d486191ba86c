// One key through the whole decoder stack and back: KvtWriteText + KvtWaitDCT
// travel library → kavrel → datexj and the DCT returns the same way. The
// floor is a bare two-hop ping-pong over socket pairs between three
// processes, measured in the same run.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "decoder/key_sequence.h"
#include "decoder/kvtapi.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Settings and ledger of the benchmark's own, never the user's.
void useScratchDirectories() {
  static const fs::path scratch = [] {
    fs::path dir = fs::temp_directory_path() / ("kvt-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    return dir;
  }();
  (void)scratch;
}

void reportPercentiles(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_KeyRoundTrip(benchmark::State& state) {
  useScratchDirectories();
  KvtInitializeDLL();
  if (KvtOpen("E:\\KAVREL\\KAVREL.EXE", "bench", 0) != 0 || KvtConnect(1) != 0) {
    state.SkipWithError("decoder or service not available");
    KvtTerminateDLL();
    return;
  }
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    // The start key: answered on every page with one DCT.
    KvtWriteText("\\*");
    const KvtCode code = KvtWaitDCT(15);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (code != 0) state.SkipWithError("wait failed");
  }
  reportPercentiles(state, micros);
  KvtDisconnect();
  KvtTerminate();
  KvtClose();
  KvtTerminateDLL();
}
BENCHMARK(BM_KeyRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(5000);

// KvtOpen until the decoder program is ready, and KvtClose, without a
// window; the floor is starting /bin/true and reaping it, measured in the
// same run.
void BM_OpenReady(benchmark::State& state) {
  useScratchDirectories();
  for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(display);
  KvtInitializeDLL();
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (KvtOpen("E:\\KAVREL\\KAVREL.EXE", "bench", 0) != 0) state.SkipWithError("decoder not available");
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    state.PauseTiming();
    KvtClose();
    state.ResumeTiming();
  }
  reportPercentiles(state, micros);
  KvtTerminateDLL();
}
BENCHMARK(BM_OpenReady)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_SpawnTrueFloor(benchmark::State& state) {
  std::vector<double> micros;
  char program[] = "/bin/true";
  char* arguments[] = {program, nullptr};
  for (auto _ : state) {
    const auto start = Clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, nullptr, nullptr, arguments, environ) != 0) state.SkipWithError("spawn failed");
    ::waitpid(pid, nullptr, 0);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  reportPercentiles(state, micros);
}
BENCHMARK(BM_SpawnTrueFloor)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The console program's whole run without its two key waits: open, dial,
// log in, one transfer, read the page, leave, hang up, close.
void BM_ConsoleScenario(benchmark::State& state) {
  useScratchDirectories();
  KvtInitializeDLL();
  char page[1024];
  for (auto _ : state) {
    KvtOpen("E:\\KAVREL\\KAVREL.EXE", "bench", 0);
    KvtConnect(1);
    decoder::sendKeySequence("*38900#^3^6^3^#^9999999^60817^3^1^#^");
    decoder::sendKeySequence("507293#^Hans Meierhof#^100#^25^");
    decoder::sendKeySequence("Rnr.: 123/95#^vom : 12.01.95#^#^");
    decoder::sendKeySequence("#^507293^30472^#^");
    if (KvtReadText(0, 0, 39, 23, page, sizeof page) != 0) state.SkipWithError("no page");
    decoder::sendKeySequence("9^*9#");
    KvtDisconnect();
    KvtTerminate();
    KvtClose();
  }
  KvtTerminateDLL();
}
BENCHMARK(BM_ConsoleScenario)->Unit(benchmark::kMillisecond)->Iterations(30);

// The physical floor: one byte from here through a relay process to an echo
// process and back, over the same kind of sockets the stack uses.
void BM_TwoHopSocketFloor(benchmark::State& state) {
  int near[2], far[2];
  ::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, near);
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, far);
  const pid_t relay = ::fork();
  if (relay == 0) {
    ::close(near[0]);
    ::close(far[1]);
    char byte;
    while (::read(near[1], &byte, 1) == 1 && ::write(far[0], &byte, 1) == 1 && ::read(far[0], &byte, 1) == 1 &&
           ::write(near[1], &byte, 1) == 1) {
    }
    ::_exit(0);
  }
  const pid_t echo = ::fork();
  if (echo == 0) {
    ::close(near[0]);
    ::close(near[1]);
    ::close(far[0]);
    char byte;
    while (::read(far[1], &byte, 1) == 1 && ::write(far[1], &byte, 1) == 1) {
    }
    ::_exit(0);
  }
  ::close(near[1]);
  ::close(far[0]);
  ::close(far[1]);
  std::vector<double> micros;
  char byte = 'x';
  for (auto _ : state) {
    const auto start = Clock::now();
    if (::write(near[0], &byte, 1) != 1 || ::read(near[0], &byte, 1) != 1) state.SkipWithError("relay failed");
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  reportPercentiles(state, micros);
  ::close(near[0]);
  ::waitpid(relay, nullptr, 0);
  ::waitpid(echo, nullptr, 0);
}
BENCHMARK(BM_TwoHopSocketFloor)->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace

BENCHMARK_MAIN();
