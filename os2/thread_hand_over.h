#pragma once
// Work handed to the thread of a Qt object through Qt's event queue. Qt's own
// locking there is invisible to the thread checker; a lock of ours, held
// while the work is posted and taken again before it runs, makes the
// hand-over visible to it.

#include <functional>

class QObject;

namespace os2::detail {

// Runs `work` later in the thread of `context` (dropped if context is gone).
void runInThreadOf(QObject* context, std::function<void()> work);

}  // namespace os2::detail
