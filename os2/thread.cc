#include <pthread.h>
#include <cerrno>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "os2/dos.h"
#include "os2/testing_state.h"

namespace {

constexpr std::size_t kThreadRecordLimit = 256;

struct ThreadArguments {
  PFNTHREAD function;
  ULONG argument;
};

void* runThread(void* raw) {
  const std::unique_ptr<ThreadArguments> arguments(static_cast<ThreadArguments*>(raw));
  {
    auto& state = os2::detail::testingState();
    std::unique_lock lock(state.mutex);
    state.threadsReleased.wait(lock, [&state] { return !state.holdThreads; });
  }
  arguments->function(arguments->argument);
  return nullptr;
}

std::size_t roundedStack(ULONG requested) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t size = std::max<std::size_t>(requested, kMinimumThreadStack);
  return (size + page - 1) / page * page;
}

std::atomic<TID> nextThreadId{2};

}  // namespace

APIRET DosCreateThread(PTID tid, PFNTHREAD function, ULONG argument, ULONG /*flags*/, ULONG stackSize) {
  if (!function) return ERROR_INVALID_PARAMETER;
  const std::size_t stack = roundedStack(stackSize);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, stack);
  auto* arguments = new ThreadArguments{function, argument};
  pthread_t thread;
  const int error = pthread_create(&thread, &attributes, runThread, arguments);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete arguments;
    return error == EAGAIN ? ERROR_MAX_THRDS_REACHED : ERROR_NOT_ENOUGH_MEMORY;
  }
  {
    auto& state = os2::detail::testingState();
    std::lock_guard lock(state.mutex);
    state.threadStarts.push_back({function, argument, stackSize, static_cast<ULONG>(stack)});
    if (state.threadStarts.size() > kThreadRecordLimit) state.threadStarts.pop_front();
  }
  const TID id = nextThreadId++;
  if (tid) *tid = id;
  return NO_ERROR;
}
