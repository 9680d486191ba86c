#include "os2/message_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstring>

#include "os2/message_queue_impl.h"
#include "os2/messages.h"
#include "os2/window_registry.h"

namespace os2::detail {

namespace {

QEvent::Type wakeEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

thread_local std::shared_ptr<MessageQueue> threadQueue;

}  // namespace

class QueuePump : public QObject {
 public:
  explicit QueuePump(MessageQueue& queue) : queue_(queue) {}

  bool event(QEvent* event) override {
    // A wake event is made by a posting thread under the queue's lock and
    // travels through Qt's own queue, whose locking the thread checker does
    // not see: taking the lock here makes the hand-over visible to it.
    queue_.synchronizeWithPosters();
    if (event->type() != wakeEventType()) return QObject::event(event);
    queue_.onWake();
    return true;
  }

 private:
  MessageQueue& queue_;
};

MessageQueue::MessageQueue() : owner_(std::this_thread::get_id()), pump_(new QueuePump(*this)) {}

MessageQueue::~MessageQueue() { close(); }

bool MessageQueue::post(const QMSG& message) {
  Request request{message, {}, false, nullptr};
  if (message.msg == LM_INSERTITEM && message.mp2) {
    request.text = static_cast<const char*>(message.mp2);
    request.ownsText = true;
  }
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  requests_.push_back(std::move(request));
  wakeLocked();
  return true;
}

MRESULT MessageQueue::sendAndWait(const QMSG& message) {
  auto reply = std::make_shared<Reply>();
  std::unique_lock lock(mutex_);
  if (closed_) return nullptr;
  requests_.push_back(Request{message, {}, false, reply});
  wakeLocked();
  replied_.wait(lock, [&] { return reply->done || closed_; });
  return reply->done ? reply->result : nullptr;
}

void MessageQueue::wakeLocked() {
  if (wakePending_ || !pump_) return;
  wakePending_ = true;
  QCoreApplication::postEvent(pump_, new QEvent(wakeEventType()));
}

bool MessageQueue::take(Request& request) {
  std::lock_guard lock(mutex_);
  if (requests_.empty()) return false;
  request = std::move(requests_.front());
  requests_.pop_front();
  return true;
}

void MessageQueue::deliver(Request& request) {
  if (request.ownsText) request.message.mp2 = request.text.data();
  const QMSG& m = request.message;
  const MRESULT result = callWindowProc(m.hwnd, m.msg, m.mp1, m.mp2);
  if (request.reply) {
    std::lock_guard lock(mutex_);
    request.reply->result = result;
    request.reply->done = true;
    replied_.notify_all();
  }
}

void MessageQueue::handleWaiting() {
  Request request;
  while (take(request)) {
    if (request.message.msg == WM_QUIT && !request.reply) {
      quitPending_ = true;
      continue;
    }
    deliver(request);
  }
}

bool MessageQueue::hasWaiting() {
  std::lock_guard lock(mutex_);
  return !requests_.empty();
}

void MessageQueue::synchronizeWithPosters() { std::lock_guard lock(mutex_); }

void MessageQueue::onWake() {
  {
    std::lock_guard lock(mutex_);
    wakePending_ = false;
  }
  // WinGetMsg, waiting at this level, takes the requests itself.
  if (inGetMessage_ && nesting_ == getMessageNesting_) return;
  handleWaiting();
}

BOOL MessageQueue::getMessage(QMSG& message) {
  for (;;) {
    if (quitPending_) {
      quitPending_ = false;
      message = QMSG{};
      message.msg = WM_QUIT;
      return FALSE;
    }
    Request request;
    if (take(request)) {
      if (request.reply) {
        deliver(request);
        continue;
      }
      message = request.message;
      if (request.ownsText) {
        heldText_ = std::move(request.text);
        message.mp2 = heldText_.data();
      }
      return message.msg == WM_QUIT ? FALSE : TRUE;
    }
    {
      std::lock_guard lock(mutex_);
      if (closed_) {
        message = QMSG{};
        message.msg = WM_QUIT;
        return FALSE;
      }
    }
    const bool outerWaiting = inGetMessage_;
    const int outerNesting = getMessageNesting_;
    inGetMessage_ = true;
    getMessageNesting_ = nesting_;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    inGetMessage_ = outerWaiting;
    getMessageNesting_ = outerNesting;
  }
}

void MessageQueue::close() {
  QueuePump* pump = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    requests_.clear();
    pump = pump_;
    pump_ = nullptr;
    replied_.notify_all();
  }
  delete pump;
}

MessageQueue::ModalLoop::ModalLoop(MessageQueue& queue) : nesting_(queue) {
  std::lock_guard lock(queue.mutex_);
  if (!queue.requests_.empty()) queue.wakeLocked();
}

std::shared_ptr<MessageQueue> currentQueue() { return threadQueue; }

}  // namespace os2::detail

using os2::detail::MessageQueue;

HMQ WinCreateMsgQueue(HAB hab, LONG /*queueSize*/) {
  if (hab == 0 || !QCoreApplication::instance()) return 0;
  if (!os2::detail::threadQueue) os2::detail::threadQueue = std::make_shared<MessageQueue>();
  return hab;
}

BOOL WinDestroyMsgQueue(HMQ queue) {
  auto& own = os2::detail::threadQueue;
  if (queue == 0 || !own) return FALSE;
  own->close();
  own.reset();
  return TRUE;
}

BOOL WinGetMsg(HAB /*hab*/, PQMSG message, HWND /*filter*/, ULONG /*first*/, ULONG /*last*/) {
  const auto queue = os2::detail::threadQueue;
  if (!queue || !message) return FALSE;
  return queue->getMessage(*message);
}

MRESULT WinDispatchMsg(HAB /*hab*/, PQMSG message) {
  if (!message) return nullptr;
  return os2::detail::callWindowProc(message->hwnd, message->msg, message->mp1, message->mp2);
}

BOOL WinPostMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  const auto target = os2::detail::WindowRegistry::instance().find(window);
  if (!target) return FALSE;
  return target->queue->post(QMSG{window, message, mp1, mp2, 0, {0, 0}, 0}) ? TRUE : FALSE;
}

MRESULT WinSendMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  const auto target = os2::detail::WindowRegistry::instance().find(window);
  if (!target) return nullptr;
  if (target->queue->ownedByCurrentThread()) return os2::detail::callWindowProc(window, message, mp1, mp2);
  return target->queue->sendAndWait(QMSG{window, message, mp1, mp2, 0, {0, 0}, 0});
}
