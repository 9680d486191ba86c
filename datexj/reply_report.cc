#include "datexj/reply_report.h"

#include <fmt/format.h>

namespace datexj {

void report(const Line::Reply& reply, const ReplyReport& where) {
  if (where.log) {
    if (reply.booked && where.bookings) {
      where.log(fmt::format("Sitzung {}: Überweisung Nr. {} gebucht", where.session, *reply.booked));
    }
    if (!reply.note.empty()) where.log(fmt::format("Sitzung {} ({}): {}", where.session, where.caller, reply.note));
  }
  if (reply.rehashedPin && where.rehash) {
    const Status stored = where.rehash(*reply.rehashedPin);
    if (!stored.ok() && where.log) {
      where.log(fmt::format("PIN-Hash von Konto {} nicht erneuert: {}", reply.rehashedPin->account, stored.message()));
    }
  }
}

}  // namespace datexj
