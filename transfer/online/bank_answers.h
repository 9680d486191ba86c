#pragma once
// What the bank's page says after the login and after each transfer. The
// texts and rows come from the settings store (bank.loginOk, bank.booked,
// bank.refused, bank.loginReasonRow, bank.refusalReasonRow) for one run;
// the page is read through the decoder library.

#include <string>

#include "settings/status.h"

namespace settings {
class Store;
}  // namespace settings

namespace uebpm {

class BankAnswers {
 public:
  enum class Outcome { Booked, Refused, Unknown };

  // The store's message (German, naming its file) when it cannot be read.
  settings::Status read(const settings::Store& store);

  bool loggedIn() const;
  // Booked is looked for first: only the refusal text puts a transfer back.
  Outcome transferOutcome() const;
  // The trimmed text of the row that carries the bank's reason.
  std::string loginRefusalReason() const;
  std::string transferRefusalReason() const;

 private:
  std::string loginOk_;
  std::string booked_;
  std::string refused_;
  int loginReasonRow_ = 0;
  int refusalReasonRow_ = 0;
};

}  // namespace uebpm
