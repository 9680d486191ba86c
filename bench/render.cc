// Rendering speed: the final screens of all captured pages drawn into a
// picture in turn, with letters from the DejaVu fonts, at 1× (480 × 240),
// 2× and the 4:3 window size (2 × 3). Counted in pages per second; the
// shapes of letters and mosaics are cached after the first round, as in the
// decoder program's window.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cept/receiver.h"
#include "render/gui_application.h"
#include "render/page_pictures.h"

namespace {

std::vector<std::unique_ptr<cept::Receiver>> fixturePages() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(KVT_FIXTURE_DIR)) {
    if (entry.path().extension() == ".cept") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::unique_ptr<cept::Receiver>> pages;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    auto receiver = std::make_unique<cept::Receiver>();
    receiver->feed(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    pages.push_back(std::move(receiver));
  }
  return pages;
}

void BM_RenderPage(benchmark::State& state) {
  static const auto pages = fixturePages();
  if (pages.empty()) {
    state.SkipWithError("no fixtures in " KVT_FIXTURE_DIR);
    return;
  }
  render::PagePictures pictures;
  if (!pictures.fontProblem().empty()) {
    state.SkipWithError(pictures.fontProblem().c_str());
    return;
  }
  render::RenderOptions options;
  options.scaleX = static_cast<int>(state.range(0));
  options.scaleY = static_cast<int>(state.range(1));
  std::size_t next = 0;
  for (auto _ : state) {
    const render::Image& image = pictures.draw(pages[next]->screen(), options);
    benchmark::DoNotOptimize(image.bytes());
    next = (next + 1) % pages.size();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetLabel("items = pages");
}

BENCHMARK(BM_RenderPage)->ArgNames({"x", "y"})->Args({1, 1})->Args({2, 2})->Args({2, 3});

}  // namespace

int main(int argc, char** argv) {
  // The fonts need a GUI application object for as long as they are used.
  const render::OffscreenGui gui;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
