// What a program pays to read its settings (open the store, two account
// numbers, two PINs unsealed) and what one change costs (lock, read again,
// write a temporary file, fsync, rename).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "settings/paths.h"
#include "settings/store.h"

namespace {

namespace fs = std::filesystem;

class ScratchStore {
 public:
  ScratchStore() {
    std::string pattern = "/tmp/kvt-settings-bench-XXXXXX";
    directory_ = ::mkdtemp(pattern.data());
    fs::path shipped;
    settings::shippedDataDir(shipped);
    paths_ = settings::StorePaths::inDirectory(directory_ / "kvtdemo", shipped / "defaults.ini");
    std::unique_ptr<settings::Store> store;
    ok_ = settings::Store::open(paths_, store).ok();
  }
  ~ScratchStore() { fs::remove_all(directory_); }
  const settings::StorePaths& paths() const { return paths_; }
  bool ok() const { return ok_; }

 private:
  fs::path directory_;
  settings::StorePaths paths_;
  bool ok_ = false;
};

void BM_OpenAndReadLoginSettings(benchmark::State& state) {
  ScratchStore scratch;
  if (!scratch.ok()) state.SkipWithError("store could not be created");
  for (auto _ : state) {
    std::unique_ptr<settings::Store> store;
    settings::Store::open(scratch.paths(), store);
    std::string account;
    std::array<char, 16> pin{};
    store->value("loginAccount", account);
    store->value("confirmAccount", account);
    store->pin("loginPin", pin);
    store->pin("confirmPin", pin);
    benchmark::DoNotOptimize(pin);
  }
}
BENCHMARK(BM_OpenAndReadLoginSettings)->Unit(benchmark::kMicrosecond);

void BM_ChangeOneSetting(benchmark::State& state) {
  ScratchStore scratch;
  std::unique_ptr<settings::Store> store;
  if (!settings::Store::open(scratch.paths(), store).ok()) state.SkipWithError("store could not be opened");
  int account = 1;
  for (auto _ : state) {
    if (!store->set("loginAccount", std::to_string(account++)).ok()) state.SkipWithError("set failed");
  }
}
BENCHMARK(BM_ChangeOneSetting)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
