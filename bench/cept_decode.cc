// Decoding speed over the captured pages: the whole fixture corpus,
// concatenated, through the decoder, and through a plain loop that only
// sorts each byte into control or printable — the floor any decoder pays
// for touching every byte. Their ratio is the decoder's cost.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cept/decoder.h"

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
  cept::Decoder decoder;
  for (auto _ : state) {
    benchmark::DoNotOptimize(decoder.feed(bytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeCorpus);

// Every byte is looked at once and counted as C0, GL, C1 or GR.
void BM_ClassifyBytes(benchmark::State& state) {
  const std::string& bytes = corpus();
  for (auto _ : state) {
    std::array<std::size_t, 4> counts{};
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      ++counts[byte >> 5 & 3u ? (byte >> 7) * 2 + 1 : (byte >> 7) * 2];
    }
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ClassifyBytes);

}  // namespace

BENCHMARK_MAIN();
