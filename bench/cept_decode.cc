// Decoding speed over the captured pages: the whole fixture corpus,
// concatenated, through the receiver, and through a plain loop that only
// tells control bytes from printable ones — the floor any receiver pays for
// looking at every byte. Their ratio is the receiver's cost.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cept/receiver.h"

namespace {

const std::string& corpus() {
  static const std::string bytes = [] {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(KVT_FIXTURE_DIR)) {
      if (entry.path().extension() == ".cept") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::string all;
    for (const auto& path : files) {
      std::ifstream in(path, std::ios::binary);
      all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
  }();
  return bytes;
}

void BM_DecodeCorpus(benchmark::State& state) {
  const std::string& bytes = corpus();
  if (bytes.empty()) {
    state.SkipWithError("no fixtures in " KVT_FIXTURE_DIR);
    return;
  }
  cept::Receiver receiver;
  for (auto _ : state) {
    benchmark::DoNotOptimize(receiver.feed(bytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeCorpus);

// Every byte is looked at once: C0 and C1 are controls, the rest printable.
void BM_ClassifyBytes(benchmark::State& state) {
  const std::string& bytes = corpus();
  for (auto _ : state) {
    std::size_t controls = 0;
    std::size_t printable = 0;
    for (const char c : bytes) {
      if ((static_cast<unsigned char>(c) & 0x60) == 0) {
        ++controls;
      } else {
        ++printable;
      }
    }
    benchmark::DoNotOptimize(controls);
    benchmark::DoNotOptimize(printable);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ClassifyBytes);

}  // namespace

BENCHMARK_MAIN();
