// How much longer than asked a DosSleep lasts. A run of the transfer
// program pauses over a hundred times, so a little overrun per pause shows
// in the whole run. The floor is the same pause through the standard
// library's sleep_for, measured in the same run; "overrun_us" is the mean
// time beyond the asked length.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "os2/dos.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Pause>
void measure(benchmark::State& state, Pause pause) {
  const auto asked = std::chrono::milliseconds(state.range(0));
  double overrun = 0.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    pause(asked);
    overrun += std::chrono::duration<double, std::micro>(Clock::now() - start - asked).count();
  }
  state.counters["overrun_us"] = overrun / static_cast<double>(state.iterations());
}

void BM_DosSleep(benchmark::State& state) {
  measure(state, [](std::chrono::milliseconds asked) { DosSleep(static_cast<ULONG>(asked.count())); });
}
BENCHMARK(BM_DosSleep)->Arg(1)->Arg(10)->Arg(50)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SleepForFloor(benchmark::State& state) {
  measure(state, [](std::chrono::milliseconds asked) { std::this_thread::sleep_for(asked); });
}
BENCHMARK(BM_SleepForFloor)->Arg(1)->Arg(10)->Arg(50)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
