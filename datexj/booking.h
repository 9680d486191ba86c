#pragma once
// One confirmed transfer, as the bank books it, and the interface of
// whatever books it. The session decides what to book; the ledger books.

#include <cstdint>
#include <string>

#include "datexj/accounts.h"
#include "datexj/status.h"

namespace datexj {

inline constexpr std::string_view kBankCode = "50040000";

struct Booking {
  std::string session;
  std::string debitAccount;
  std::string payeeName;  // CP850
  std::string bankCode{kBankCode};
  std::string payeeAccount;
  std::int64_t amountDm = 0;
  int amountPf = 0;
  std::string purpose1;  // CP850
  std::string purpose2;  // CP850
  Confirmation confirmedWith = Confirmation::Pin;
  // The hash of the TAN that confirmed it, when that TAN is used up with
  // this booking; empty otherwise. Booked together with the transfer, so
  // that two sessions cannot both spend it.
  std::string usedTan;
};

class Bookkeeper {
 public:
  virtual ~Bookkeeper() = default;
  // Books the transfer atomically and returns its number, or books nothing.
  virtual Result<std::int64_t> book(const Booking& booking) = 0;
};

}  // namespace datexj
