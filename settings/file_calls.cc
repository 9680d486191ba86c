#include "settings/file_calls.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace settings {
namespace {

ssize_t systemWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int systemFsync(int fd) { return ::fsync(fd); }
int systemRename(const char* from, const char* to) { return ::rename(from, to); }
int systemLink(const char* from, const char* to) { return ::link(from, to); }

constexpr FileCalls kSystem{systemWrite, systemFsync, systemRename, systemLink};
std::atomic<const FileCalls*> current{&kSystem};

}  // namespace

const FileCalls& fileCalls() { return *current.load(std::memory_order_acquire); }

ScopedFileCalls::ScopedFileCalls(const FileCalls& calls)
    : saved_(current.exchange(&calls, std::memory_order_acq_rel)) {}

ScopedFileCalls::~ScopedFileCalls() { current.store(saved_, std::memory_order_release); }

FileCalls ScopedFileCalls::system() { return kSystem; }

}  // namespace settings
