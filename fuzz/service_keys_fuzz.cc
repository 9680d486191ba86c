// Any upstream bytes as keys to the service, in any dialogue state: every key
// gets one answer ending in one DCT, and no transfer is ever booked without a
// valid confirmation.
//
// The session and its line run in-process with a bookkeeper that records.
// Beside them the target keeps its own small record of the dialogue, from the
// keys and what the answers show (a new page starts with a clear screen):
// who logged in with which PIN, and which digits the confirmation field holds.
// Every booking is checked against that record with the clear PIN and TANs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cept/codes.h"
#include "cept/keys.h"
#include "datexj/access_guard.h"
#include "datexj/accounts.h"
#include "datexj/booking.h"
#include "datexj/line.h"
#include "datexj/pages.h"
#include "datexj/session.h"
#include "fuzz/fuzz_check.h"

namespace {

using datexj::PageId;
using fuzz::require;

struct ClearAccount {
  std::string number;
  std::string pin;
  std::vector<std::string> tans;
};

// The shipped test account as the bank published it, and a second account,
// so that a payee's own PIN can be tried as a confirmation.
const std::vector<ClearAccount> kAccounts = {
    {"9999999", "60817", {"30472", "81234"}},
    {"12345", "54321", {"22222"}},
};

const datexj::Accounts& serviceAccounts() {
  static const datexj::Accounts accounts = [] {
    datexj::Accounts made;
    // Cheap hashes stay cheap: a login must not cost a full-strength hash.
    made.setHashCost(datexj::HashCost::Minimum);
    for (const ClearAccount& clear : kAccounts) {
      auto account = datexj::makeAccount(clear.number, "Fuzz", clear.pin, clear.tans, datexj::HashCost::Minimum);
      require(account.ok(), "Testkonto angelegt");
      require(made.add(std::move(account).value()).ok(), "Testkonto aufgenommen");
    }
    return made;
  }();
  return accounts;
}

class RecordingBookkeeper final : public datexj::Bookkeeper {
 public:
  datexj::Result<std::int64_t> book(const datexj::Booking& booking) override {
    bookings.push_back(booking);
    return static_cast<std::int64_t>(bookings.size());
  }
  std::vector<datexj::Booking> bookings;
};

bool isBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

bool isDigitKey(const cept::Key& key) {
  return key.kind == cept::Key::Kind::Character && key.value >= '0' && key.value <= '9';
}

// What the target knows of the dialogue from outside the session.
class Dialogue {
 public:
  explicit Dialogue(const RecordingBookkeeper& bookkeeper) : bookkeeper_(bookkeeper) {}

  void keyAnswered(const cept::Key& key, const datexj::Line::Reply& reply, PageId now) {
    const bool drawn = reply.bytes.find(static_cast<char>(cept::code::CS)) != std::string::npos;
    require(std::count(reply.bytes.begin(), reply.bytes.end(), static_cast<char>(cept::code::DCT)) == 1 &&
                reply.bytes.back() == static_cast<char>(cept::code::DCT),
            "jede Antwort endet mit genau einem DCT");

    const bool booked = bookkeeper_.bookings.size() > bookingsSeen_;
    require(bookkeeper_.bookings.size() <= bookingsSeen_ + 1, "höchstens eine Buchung je Taste");
    if (booked) {
      checkBooking(key, bookkeeper_.bookings.back());
      require(reply.booked == static_cast<std::int64_t>(bookkeeper_.bookings.size()), "die Antwort nennt die Buchung");
      bookingsSeen_ = bookkeeper_.bookings.size();
    } else {
      require(!reply.booked, "keine Buchungsnummer ohne Buchung");
    }

    if (key.kind == cept::Key::Kind::Start) {
      // A page call: what the open form held is gone.
      command_ = true;
      loginDigits_.clear();
      confirmDigits_.clear();
    } else if (command_) {
      if (key.kind == cept::Key::Kind::Send) command_ = false;
    } else if (isDigitKey(key)) {
      const char digit = static_cast<char>(key.value);
      if (page_ == PageId::Login) loginDigits_ += digit;
      if (page_ == PageId::Confirmation && confirmDigits_.size() < confirmWidth()) confirmDigits_ += digit;
    }

    if (drawn) {
      if (page_ == PageId::Login && now == PageId::AccountMenu) loggedIn_ = &loginOf(loginDigits_);
      if (now == PageId::Start || now == PageId::Menu) loggedIn_ = nullptr;
      loginDigits_.clear();
      confirmDigits_.clear();
    }
    page_ = now;
  }

 private:
  static std::size_t confirmWidth() {
    return static_cast<std::size_t>(datexj::page(PageId::Confirmation).fields.front().width);
  }

  // The account whose number and PIN were typed, one after the other.
  static const ClearAccount& loginOf(std::string_view digits) {
    for (const ClearAccount& account : kAccounts) {
      if (digits == account.number + account.pin) return account;
    }
    require(false, "Anmeldung nur mit Kontonummer und ihrer PIN");
    return kAccounts.front();
  }

  void checkBooking(const cept::Key& key, const datexj::Booking& booking) const {
    require(key.kind == cept::Key::Kind::Send && !command_ && page_ == PageId::Confirmation,
            "gebucht wird nur mit # auf der Bestätigungsseite");
    require(loggedIn_ != nullptr, "gebucht wird nur nach einer Anmeldung");
    require(booking.debitAccount == loggedIn_->number, "belastet wird das angemeldete Konto");

    const std::string& digits = confirmDigits_;
    require(digits.size() > 5, "Bestätigung: Konto und fünfstelliger Code");
    const std::string account = digits.substr(0, digits.size() - 5);
    const std::string code = digits.substr(digits.size() - 5);
    require(account == loggedIn_->number || account == booking.payeeAccount,
            "Bestätigung mit dem eigenen Konto oder dem des Empfängers");
    std::optional<datexj::Confirmation> confirmation;
    if (code == loggedIn_->pin) {
      confirmation = datexj::Confirmation::Pin;
    } else if (std::find(loggedIn_->tans.begin(), loggedIn_->tans.end(), code) != loggedIn_->tans.end()) {
      confirmation = datexj::Confirmation::Tan;
    }
    require(confirmation.has_value(), "Bestätigung mit PIN oder TAN des Kontoinhabers");
    require(booking.confirmedWith == *confirmation, "gebucht ist, womit bestätigt wurde");

    require(!isBlank(booking.payeeName) && !isBlank(booking.purpose1), "Name und Verwendungszweck gebucht");
    require(!booking.payeeAccount.empty() && (booking.amountDm != 0 || booking.amountPf != 0),
            "Empfängerkonto und Betrag gebucht");
  }

  const RecordingBookkeeper& bookkeeper_;
  std::size_t bookingsSeen_ = 0;
  PageId page_ = PageId::Welcome;
  bool command_ = false;
  std::string loginDigits_;
  std::string confirmDigits_;
  const ClearAccount* loggedIn_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RecordingBookkeeper bookkeeper;
  datexj::MemoryGuard guard;
  datexj::Session session(serviceAccounts(), bookkeeper, guard, "fuzz");
  datexj::Line line(session);
  const std::string welcome = line.open();
  require(!welcome.empty() && welcome.back() == static_cast<char>(cept::code::DCT), "Begrüßungsseite mit DCT");

  Dialogue dialogue(bookkeeper);
  cept::KeyReader reader;
  std::vector<cept::Key> keys;
  for (std::size_t i = 0; i < size; ++i) {
    keys.clear();
    reader.push(data[i], keys);
    std::size_t answered = 0;
    line.receive(std::string_view(reinterpret_cast<const char*>(data + i), 1), [&](const datexj::Line::Reply& reply) {
      require(answered < keys.size(), "eine Antwort je Taste");
      dialogue.keyAnswered(keys[answered++], reply, session.currentPage());
      return true;
    });
    require(answered == keys.size(), "jede Taste beantwortet");
  }
  return 0;
}
