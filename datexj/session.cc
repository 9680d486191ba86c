#include "datexj/session.h"

#include <sodium.h>

#include <algorithm>
#include <fmt/format.h>

#include "cp850/literal.h"
#include "datexj/page_writer.h"

namespace datexj {
namespace {

using namespace cp850::literals;

constexpr std::size_t kPageNumberDigitsMax = 12;

constexpr auto kNoSuchPage = cp850::view<"Seite nicht vorhanden">();
constexpr auto kPageNumberDigitsOnly = cp850::view<"Seitennummer: nur Ziffern">();
constexpr auto kPageNumberTooLong = cp850::view<"Seitennummer zu lang">();
constexpr auto kUsePageCall = cp850::view<"Seitenwahl mit * Nummer #">();
constexpr auto kContinueWithSend = cp850::view<"Weiter mit #">();
constexpr auto kResultExits = cp850::view<"# neue Überweisung, 9 Kontoführung">();
constexpr auto kDigitsOnly = cp850::view<"Bitte nur Ziffern eingeben">();
constexpr auto kFieldFull = cp850::view<"Das Feld ist voll">();
constexpr auto kPinLength = cp850::view<"Die PIN hat 5 Ziffern">();
constexpr auto kNoSuchChoice = cp850::view<"Diese Auswahl gibt es nicht">();
constexpr auto kUnknownAccount = cp850::view<"Kontonummer unbekannt">();
constexpr auto kLoginRefused = cp850::view<"Kontonummer oder PIN falsch">();

constexpr auto kNameMissing = cp850::view<"Der Name des Empfängers fehlt.">();
constexpr auto kPayeeAccountMissing = cp850::view<"Die Kontonummer des Empfängers fehlt.">();
constexpr auto kAmountZero = cp850::view<"Der Betrag ist null.">();
constexpr auto kPurposeMissing = cp850::view<"Der Verwendungszweck fehlt.">();
constexpr auto kOverLimit = cp850::view<"Betrag über dem Verfügungsrahmen">();
constexpr auto kConfirmationWrong = cp850::view<"Konto, PIN oder TAN falsch.">();
constexpr auto kBookingFailed = cp850::view<"Buchung gescheitert, bitte später.">();

constexpr std::string_view kLoginChoices[] = {"363", "1143"};
constexpr std::string_view kTransferChoice = "31";

bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

bool isBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

void Session::Input::assign(std::string_view text) {
  wipe();
  const std::size_t n = std::min(text.size(), bytes_.size());
  std::copy_n(text.begin(), n, bytes_.begin());
  size_ = n;
}

void Session::Input::wipe() {
  sodium_memzero(bytes_.data(), bytes_.size());
  size_ = 0;
}

Session::Session(const Accounts& accounts, Bookkeeper& bookkeeper, std::string id)
    : accounts_(accounts), bookkeeper_(bookkeeper), id_(std::move(id)) {}

Session::~Session() { wipeInputs(); }

std::string Session::welcome() {
  out_.clear();
  show(PageId::Welcome);
  return out_.take();
}

Session::Answer Session::press(const cept::Key& key) {
  out_.clear();
  booked_.reset();
  if (key.kind == cept::Key::Kind::Start) {
    startCommand();
  } else if (command_) {
    commandKey(key);
  } else if (current().fields.empty()) {
    pageKey(key);
  } else {
    formKey(key);
  }
  return {out_.take(), booked_};
}

void Session::show(PageId id, std::string_view message) {
  page_ = id;
  active_ = 0;
  command_.reset();
  wipeInputs();
  PageContent content;
  content.account = loginAccount_;
  content.transfer = &draft_;
  content.reason = refusalReason_;
  content.bookingNumber = bookingNumber_;
  content.confirmedWith = confirmedWith_;
  drawPage(out_, current(), content);
  messageShown_ = false;
  if (!message.empty()) refuse(message);
}

void Session::refuse(std::string_view message) {
  showMessage(out_, message);
  messageShown_ = true;
}

void Session::clearStaleMessage() {
  if (!messageShown_) return;
  clearMessage(out_);
  messageShown_ = false;
}

void Session::wipeInputs() {
  for (auto& input : inputs_) input.wipe();
}

void Session::leaveBank() {
  loginAccount_ = nullptr;
  draft_ = {};
  refusalReason_.clear();
  bookingNumber_ = 0;
}

// The start key leaves whatever form is open: what was typed into it is gone.
void Session::startCommand() {
  wipeInputs();
  active_ = 0;
  command_.emplace();
  messageShown_ = false;
  showCommand(out_, "", "");
}

void Session::commandKey(const cept::Key& key) {
  switch (key.kind) {
    case cept::Key::Kind::Send:
      runCommand();
      return;
    case cept::Key::Kind::Character:
      if (!isDigit(key.value)) {
        showCommand(out_, *command_, kPageNumberDigitsOnly);
      } else if (command_->size() >= kPageNumberDigitsMax) {
        showCommand(out_, *command_, kPageNumberTooLong);
      } else {
        command_->push_back(static_cast<char>(key.value));
        showCommand(out_, *command_, "");
      }
      return;
    default:
      return;  // controls and unknown keys are answered and otherwise ignored
  }
}

void Session::runCommand() {
  const std::string number = std::move(*command_);
  command_.reset();
  if (number.empty()) {
    show(page_);
  } else if (number == "0" || number == "9") {
    leaveBank();
    show(PageId::Start);
  } else if (number == kBankPageNumber) {
    leaveBank();  // always a fresh bank session
    show(PageId::Menu);
  } else {
    show(page_, kNoSuchPage);
  }
}

void Session::pageKey(const cept::Key& key) {
  if (key.kind != cept::Key::Kind::Send && key.kind != cept::Key::Kind::Character) return;
  clearStaleMessage();
  const bool send = key.kind == cept::Key::Kind::Send;
  switch (page_) {
    case PageId::Welcome:
      if (send) return show(PageId::Start);
      return refuse(kUsePageCall);
    case PageId::Start:
      return refuse(kUsePageCall);
    case PageId::Summary:
      if (send) return show(PageId::Release);
      return refuse(kContinueWithSend);
    case PageId::Release:
      if (send) return show(PageId::Confirmation);
      return refuse(kContinueWithSend);
    case PageId::Result:
    case PageId::Refusal:
      if (send) {
        draft_ = {};
        return show(PageId::TransferForm);
      }
      if (key.value == '9') return show(PageId::AccountMenu);
      return refuse(kResultExits);
    default:
      return;
  }
}

void Session::formKey(const cept::Key& key) {
  if (key.kind == cept::Key::Kind::Character) {
    clearStaleMessage();
    typeIntoField(static_cast<char>(key.value));
  } else if (key.kind == cept::Key::Kind::Send) {
    clearStaleMessage();
    sendInField();
  }
}

// Only keys that the field cannot hold are refused here; every other check
// waits for the confirmation, so that the form never stops a key path.
void Session::typeIntoField(char c) {
  const Field& field = activeField();
  Input& input = activeInput();
  if (field.accepts == Accepts::Digits && !isDigit(static_cast<std::uint8_t>(c))) return refuse(kDigitsOnly);
  if (input.size() >= static_cast<std::size_t>(field.width)) return refuse(kFieldFull);
  input.push(c);
  echoInput(out_, field, input.size() - 1, c);
  switch (field.ends) {
    case Ends::WhenFull:
    case Ends::WhenFullOrSend:
      if (input.size() == static_cast<std::size_t>(field.width)) completeField();
      return;
    case Ends::AtKnownAccount:
      if (accounts_.find(input.text())) completeField();
      return;
    case Ends::OnSend:
      return;
  }
}

void Session::sendInField() {
  const Field& field = activeField();
  Input& input = activeInput();
  switch (field.ends) {
    case Ends::WhenFull:
      return refuse(kPinLength);
    case Ends::WhenFullOrSend: {
      std::string padded(static_cast<std::size_t>(field.width) - input.size(), '0');
      padded += input.text();
      input.assign(padded);
      placeCursor(out_, field, 0);
      out_.text(padded);
      return completeField();
    }
    case Ends::AtKnownAccount:
      if (!accounts_.find(input.text())) return show(page_, kUnknownAccount);
      return completeField();
    case Ends::OnSend:
      return completeField();
  }
}

void Session::completeField() {
  if (active_ + 1 < current().fields.size()) {
    ++active_;
    placeCursor(out_, activeField(), 0);
    return;
  }
  submitForm();
}

void Session::submitForm() {
  const std::string_view choice = inputs_[0].text();
  switch (page_) {
    case PageId::Menu:
      if (std::find(std::begin(kLoginChoices), std::end(kLoginChoices), choice) != std::end(kLoginChoices)) {
        return show(PageId::Login);
      }
      break;
    case PageId::AccountMenu:
      if (choice == kTransferChoice) {
        draft_ = {};
        return show(PageId::TransferForm);
      }
      break;
    case PageId::Login:
      return submitLogin();
    case PageId::TransferForm:
      draft_ = TransferDraft{std::string(inputs_[0].text()), std::string(inputs_[1].text()),
                             std::string(inputs_[2].text()), std::string(inputs_[3].text()),
                             std::string(inputs_[4].text()), std::string(inputs_[5].text())};
      return show(PageId::Summary);
    case PageId::Confirmation:
      return confirmTransfer();
    default:
      return;
  }
  // A choice that leads nowhere: say so and let the user choose again.
  inputs_[0].wipe();
  active_ = 0;
  clearField(out_, activeField());
  refuse(kNoSuchChoice);
}

void Session::submitLogin() {
  const Account* account = accounts_.find(inputs_[0].text());
  if (account == nullptr || !pinMatches(*account, inputs_[1].text())) return show(PageId::Login, kLoginRefused);
  loginAccount_ = account;
  show(PageId::AccountMenu);
}

void Session::confirmTransfer() {
  const std::string_view digits = inputs_[0].text();
  std::string_view reason;
  std::optional<Confirmation> confirmation;
  if (isBlank(draft_.payeeName)) {
    reason = kNameMissing;
  } else if (draft_.payeeAccount.empty()) {
    reason = kPayeeAccountMissing;
  } else if (draft_.dm() == 0 && draft_.pf() == 0) {
    reason = kAmountZero;
  } else if (isBlank(draft_.purpose1)) {
    reason = kPurposeMissing;
  } else if (loginAccount_ != nullptr && !loginAccount_->allows(draft_.dm(), draft_.pf())) {
    reason = kOverLimit;
  } else if (loginAccount_ == nullptr || digits.size() <= kSecretDigits) {
    reason = kConfirmationWrong;
  } else {
    // The digits before the last five name an account, the last five are the code.
    const std::string_view account = digits.substr(0, digits.size() - kSecretDigits);
    const std::string_view code = digits.substr(digits.size() - kSecretDigits);
    if (account == loginAccount_->number || account == draft_.payeeAccount) {
      confirmation = confirmationFor(*loginAccount_, code);
    }
    if (!confirmation) reason = kConfirmationWrong;
  }
  if (confirmation) {
    Booking booking;
    booking.session = id_;
    booking.debitAccount = loginAccount_->number;
    booking.payeeName = draft_.payeeName;
    booking.payeeAccount = draft_.payeeAccount;
    booking.amountDm = draft_.dm();
    booking.amountPf = draft_.pf();
    booking.purpose1 = draft_.purpose1;
    booking.purpose2 = draft_.purpose2;
    booking.confirmedWith = *confirmation;
    auto booked = bookkeeper_.book(booking);
    if (booked.ok()) {
      booked_ = booked.value();
      bookingNumber_ = booked.value();
      confirmedWith_ = *confirmation;
      return show(PageId::Result);
    }
    reason = kBookingFailed;
  }
  refusalReason_ = std::string(reason);
  show(PageId::Refusal);
}

}  // namespace datexj
