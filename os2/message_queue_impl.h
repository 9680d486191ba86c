#pragma once
// The queue of one user-interface thread. Requests from other threads wait
// here in arrival order; each arrival wakes the thread through a Qt event, so
// any Qt event loop that runs on it (WinGetMsg's, a message box's, a
// dialog's) gets them handled.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "os2/types.h"

namespace os2::detail {

class QueuePump;

class MessageQueue {
 public:
  MessageQueue();  // belongs to the calling thread
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  bool ownedByCurrentThread() const { return std::this_thread::get_id() == owner_; }

  // Any thread.
  bool post(const QMSG& message);
  // Another thread: waits until the owner has handled it; 0 when the queue
  // is closed before that.
  MRESULT sendAndWait(const QMSG& message);

  // Owner thread.
  BOOL getMessage(QMSG& message);
  void handleWaiting();
  bool hasWaiting();
  void close();

  // A window procedure or modal loop runs on the owner thread. Requests that
  // arrive meanwhile are handled by whatever event loop runs inside it.
  class Nesting {
   public:
    explicit Nesting(MessageQueue& queue) : queue_(queue) { ++queue_.nesting_; }
    ~Nesting() { --queue_.nesting_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    MessageQueue& queue_;
  };
  // Entering a modal loop: requests that were already waiting are handled
  // inside it too.
  class ModalLoop {
   public:
    explicit ModalLoop(MessageQueue& queue);

   private:
    Nesting nesting_;
  };

 private:
  friend class QueuePump;
  struct Reply {
    bool done = false;
    MRESULT result = nullptr;
  };
  struct Request {
    QMSG message{};
    std::string text;  // the copy of a posted LM_INSERTITEM text
    bool ownsText = false;
    std::shared_ptr<Reply> reply;  // a cross-thread send
  };

  bool take(Request& request);
  void deliver(Request& request);
  void onWake();
  void synchronizeWithPosters();
  void wakeLocked();

  const std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable replied_;
  std::deque<Request> requests_;
  bool closed_ = false;
  bool wakePending_ = false;
  QueuePump* pump_ = nullptr;

  // Owner thread only.
  int nesting_ = 0;
  bool inGetMessage_ = false;
  int getMessageNesting_ = 0;
  bool quitPending_ = false;
  std::string heldText_;
};

// The queue of the calling thread, or nullptr.
std::shared_ptr<MessageQueue> currentQueue();

}  // namespace os2::detail
