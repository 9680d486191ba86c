#pragma once
// What the operator's log learns from a reply, and the stronger PIN hash a
// good login may bring for the accounts file: the same for every kind of line.

#include <functional>
#include <string_view>

#include "datexj/line.h"
#include "datexj/session.h"
#include "datexj/status.h"

namespace datexj {

struct ReplyReport {
  std::string_view session;
  std::string_view caller;
  bool bookings = true;  // false: only the reply's notes
  const std::function<void(std::string_view)>& log;             // may be empty
  const std::function<Status(const RehashedPin&)>& rehash;      // may be empty
};

void report(const Line::Reply& reply, const ReplyReport& where);

}  // namespace datexj
