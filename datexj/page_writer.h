#pragma once
// Draws the pages of the table and the small updates of a dialogue step
// (echo, cursor, field reset, row-24 messages) with cept::Encoder. Ends no
// transmission: the DCT is added by the line, once per key.

#include <cstdint>
#include <string_view>

#include "cept/encoder.h"
#include "datexj/accounts.h"
#include "datexj/pages.h"
#include "datexj/transfer_draft.h"

namespace datexj {

struct PageContent {
  const Account* account = nullptr;          // the login account
  const TransferDraft* transfer = nullptr;
  std::string_view reason;                   // CP850, refusal page
  std::int64_t bookingNumber = 0;            // result page
  Confirmation confirmedWith = Confirmation::Pin;
};

// The whole page; the cursor ends at the start of its first field, or in
// row 24 on a page without fields.
void drawPage(cept::Encoder& out, const Page& page, const PageContent& content);

// Writes the character typed at position (0-based) of the field, or '*'.
void echoInput(cept::Encoder& out, const Field& field, std::size_t position, char cp850);
void placeCursor(cept::Encoder& out, const Field& field, std::size_t position);
// Back to empty, cursor at its start.
void clearField(cept::Encoder& out, const Field& field);

// A message in row 24 that leaves the cursor where it was.
void showMessage(cept::Encoder& out, std::string_view cp850);
void clearMessage(cept::Encoder& out);
// The page call being typed, in row 24: '*', its digits and an optional
// message; the cursor after the digits.
void showCommand(cept::Encoder& out, std::string_view digits, std::string_view message);

}  // namespace datexj
