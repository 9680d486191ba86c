#pragma once
// Lines that a list box shows without owning them. Their owner keeps them
// (code page 850) and says when they change; the list box answers the LM_
// requests from them and makes a line's text only when it is shown. A
// source may be changed from any thread.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "os2/types.h"

namespace os2 {

class ListSource {
 public:
  struct Change {
    enum class Kind { Inserted, Removed, Reset };
    Kind kind = Kind::Reset;
    std::size_t first = 0;  // lines [first, first + count)
    std::size_t count = 0;
  };
  using Watcher = std::function<void(const Change&)>;

  ListSource() = default;
  ListSource(const ListSource&) = delete;
  ListSource& operator=(const ListSource&) = delete;
  virtual ~ListSource() = default;

  virtual std::size_t lineCount() const = 0;
  // Empty past the end.
  virtual std::string line(std::size_t index) const = 0;
  // LM_INSERTITEM: where the line went; nullopt from a source whose lines
  // come only from its owner.
  virtual std::optional<std::size_t> insertLine(std::size_t index, std::string_view text);
  // LM_DELETEITEM: false when this line cannot go on its own.
  virtual bool removeLine(std::size_t index) = 0;
  // LM_DELETEALL.
  virtual void removeAll() = 0;

  // The list box that shows the source sets its watcher (one at a time) and
  // takes it away before it goes.
  void watch(Watcher watcher);

 protected:
  // Every change, after it is made and outside the source's own lock.
  void changed(const Change& change) const;

 private:
  mutable std::mutex watcherMutex_;
  Watcher watcher_;
};

// The list box shows source from now on instead of lines of its own (which
// are dropped). The source outlives the list box or is taken away first
// (nullptr: back to lines of its own, empty). The window's thread only.
BOOL setListSource(HWND list, ListSource* source);

}  // namespace os2
