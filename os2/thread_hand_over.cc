#include "os2/thread_hand_over.h"

#include <QMetaObject>
#include <QObject>

#include <mutex>
#include <utility>

namespace os2::detail {
namespace {

std::mutex& handOver() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void runInThreadOf(QObject* context, std::function<void()> work) {
  std::lock_guard lock(handOver());
  QMetaObject::invokeMethod(
      context,
      [work = std::move(work)] {
        // Before anything the poster wrote is read.
        { std::lock_guard synchronize(handOver()); }
        work();
      },
      Qt::QueuedConnection);
}

}  // namespace os2::detail
