#pragma once
// Every page the service shows and every input field on it, in one table:
// the page's number and title, its fixed texts, and per field its position,
// width, what it accepts, how it ends and how it echoes. The flow between
// the pages lives in session.cc; what changes per session (account,
// transfer) is drawn by page_writer.cc.

#include <cstdint>
#include <span>

#include "cept/encoder.h"

namespace datexj {

enum class PageId : std::uint8_t {
  Welcome,
  Start,
  // The bank's pages under *38900#: M, L, A, T, S, R, C, E and the refusal.
  Menu,
  Login,
  AccountMenu,
  TransferForm,
  Summary,
  Release,
  Confirmation,
  Result,
  Refusal,
};

enum class FieldId : std::uint8_t {
  MenuChoice,
  LoginAccount,
  LoginPin,
  AccountChoice,
  PayeeAccount,
  PayeeName,
  AmountDm,
  AmountPf,
  Purpose1,
  Purpose2,
  ConfirmationDigits,
};

enum class Accepts : std::uint8_t { Digits, Text };
enum class Ends : std::uint8_t {
  OnSend,          // only the send key ends the field
  AtKnownAccount,  // as soon as the digits equal a known account, or on the send key
  WhenFull,        // at its last digit; the send key is refused
  WhenFullOrSend,  // at its last digit, or on the send key (shorter input is padded with zeros)
};
enum class Echo : std::uint8_t { Plain, Hidden };

struct Field {
  FieldId id;
  int row;
  int column;
  int width;
  Accepts accepts;
  Ends ends;
  Echo echo;
};

struct FixedText {
  int row;
  int column;
  const char* cp850;
  cept::Colour colour = cept::Colour::White;
};

// What a page shows besides its fixed texts.
enum class Shows : std::uint8_t { Nothing, LoginAccount, Transfer, TransferAndOutcome, TransferAndReason };

struct Page {
  PageId id;
  const char* provider;  // row 1, left
  const char* number;    // row 1, right
  const char* title;     // double height, rows 3 and 4
  std::span<const FixedText> texts;
  std::span<const Field> fields;
  Shows shows;
  int showsRow = 0;  // first row of what the page shows besides its texts
};

inline constexpr int kMaxFieldWidth = 27;
inline constexpr int kMaxFieldsPerPage = 6;
inline constexpr const char* kBankPageNumber = "38900";

const Page& page(PageId id);
// True for the pages of the bank under *38900#.
bool isBankPage(PageId id);

}  // namespace datexj
