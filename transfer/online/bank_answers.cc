#include "transfer/online/bank_answers.h"

#include <charconv>

#include "decoder/kvt_extensions.h"
#include "decoder/kvtapi.h"
#include "settings/store.h"

namespace uebpm {

namespace {

constexpr int kLastColumn = 39;

bool pageShows(const std::string& text) { return KvtFindText(text.c_str(), nullptr, nullptr) == 0; }

// Blanks only when the row cannot be read.
std::string rowText(int row) {
  char text[64] = {};
  if (KvtReadText(0, row, kLastColumn, row, text, sizeof text) != 0) return {};
  std::string trimmed = text;
  trimmed.erase(0, trimmed.find_first_not_of(' '));
  trimmed.erase(trimmed.find_last_not_of(' ') + 1);
  return trimmed;
}

settings::Status readRow(const settings::Store& store, const char* name, int& row) {
  std::string text;
  settings::Status status = store.value(name, text);
  // The store checked the value when it was set; a damaged file is refused
  // when it is opened.
  if (status.ok()) std::from_chars(text.data(), text.data() + text.size(), row);
  return status;
}

}  // namespace

settings::Status BankAnswers::read(const settings::Store& store) {
  settings::Status status = store.value("bank.loginOk", loginOk_);
  if (status.ok()) status = store.value("bank.booked", booked_);
  if (status.ok()) status = store.value("bank.refused", refused_);
  if (status.ok()) status = readRow(store, "bank.loginReasonRow", loginReasonRow_);
  if (status.ok()) status = readRow(store, "bank.refusalReasonRow", refusalReasonRow_);
  return status;
}

bool BankAnswers::loggedIn() const { return pageShows(loginOk_); }

BankAnswers::Outcome BankAnswers::transferOutcome() const {
  if (pageShows(booked_)) return Outcome::Booked;
  if (pageShows(refused_)) return Outcome::Refused;
  return Outcome::Unknown;
}

std::string BankAnswers::loginRefusalReason() const { return rowText(loginReasonRow_); }

std::string BankAnswers::transferRefusalReason() const { return rowText(refusalReasonRow_); }

}  // namespace uebpm
