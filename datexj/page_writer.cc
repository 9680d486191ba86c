#include "datexj/page_writer.h"

#include <string>

#include <fmt/format.h>

#include "cept/codes.h"
#include "cp850/literal.h"
#include "datexj/booking.h"
#include "datexj/ledger_format.h"

namespace datexj {
namespace {

using namespace cp850::literals;
using cept::Colour;

constexpr int kColumns = 40;
constexpr char kEmptyCell = '.';

// Text at a position, cut at the right edge so that it never wraps into
// the next row.
void textAt(cept::Encoder& out, int row, int column, std::string_view cp850) {
  const auto room = static_cast<std::size_t>(kColumns - column + 1);
  out.moveTo(row, column).text(cp850.substr(0, room));
}

void drawHeader(cept::Encoder& out, const Page& page) {
  std::string row = fmt::format(" {}", page.provider);
  const std::string number = page.number;
  row.append(static_cast<std::size_t>(kColumns) - row.size() - number.size() - 1, ' ');
  row += number + ' ';
  out.moveTo(1, 1).background(Colour::Blue).foreground(Colour::White).text(row).background(Colour::Black);
  // Double height: position on the upper row, step down, write the lower half.
  out.moveTo(3, 1).foreground(Colour::Yellow).size(cept::Size::DoubleHeight);
  out.raw(std::string(1, static_cast<char>(cept::code::APD)));
  out.text(fmt::format(" {}", page.title)).size(cept::Size::Normal);
}

std::string amountText(const TransferDraft& transfer) {
  // The ledger's form, in CP850: only digits, dots and "DM" are in it.
  return formatAmount(transfer.dm(), transfer.pf());
}

void drawTransfer(cept::Encoder& out, int row, const TransferDraft& transfer) {
  out.foreground(Colour::White);
  const std::pair<const char*, std::string_view> lines[] = {
      {"Empfänger :"_cp850, transfer.payeeName},
      {"Konto-Nr. :", transfer.payeeAccount},
      {"BLZ       :", kBankCode},
      {"Bank      :", "COMMERZBANK FRANKFURT"},
  };
  for (const auto& [label, value] : lines) {
    textAt(out, row, 1, label);
    textAt(out, row++, 13, value);
  }
  textAt(out, row, 1, "Betrag    :");
  textAt(out, row++, 13, amountText(transfer));
  textAt(out, row, 1, "Zweck     :");
  textAt(out, row++, 13, transfer.purpose1);
  textAt(out, row, 13, transfer.purpose2);
}

void drawContent(cept::Encoder& out, const Page& page, const PageContent& content) {
  const int row = page.showsRow;
  switch (page.shows) {
    case Shows::Nothing:
      return;
    case Shows::LoginAccount:
      if (content.account == nullptr) return;
      out.foreground(Colour::Green);
      textAt(out, row, 1, fmt::format("Auftraggeber: Konto {}", content.account->number));
      textAt(out, row + 1, 1, content.account->holder);
      return;
    case Shows::Transfer:
      if (content.transfer) drawTransfer(out, row, *content.transfer);
      return;
    case Shows::TransferAndOutcome:
      if (content.transfer) drawTransfer(out, row, *content.transfer);
      out.foreground(Colour::Green);
      textAt(out, row + 8, 1,
             fmt::format(fmt::runtime("Auftrag Nr. {}, bestätigt mit {}"_cp850), content.bookingNumber,
                         content.confirmedWith == Confirmation::Pin ? "PIN" : "TAN"));
      return;
    case Shows::TransferAndReason:
      out.foreground(Colour::Red);
      textAt(out, row, 1, content.reason);
      if (content.transfer) drawTransfer(out, row + 2, *content.transfer);
      return;
  }
}

}  // namespace

void drawPage(cept::Encoder& out, const Page& page, const PageContent& content) {
  out.beginPage();
  drawHeader(out, page);
  for (const auto& text : page.texts) {
    out.foreground(text.colour);
    textAt(out, text.row, text.column, text.cp850);
  }
  drawContent(out, page, content);
  out.foreground(Colour::White);
  for (const auto& field : page.fields) out.moveTo(field.row, field.column).repeat(kEmptyCell, field.width);
  if (page.fields.empty()) {
    out.endPage();
  } else {
    placeCursor(out, page.fields.front(), 0);
    out.cursorOn();
  }
}

void echoInput(cept::Encoder& out, const Field& field, std::size_t position, char cp850) {
  placeCursor(out, field, position);
  const char shown = field.echo == Echo::Hidden ? '*' : cp850;
  out.text(std::string_view(&shown, 1));
}

void placeCursor(cept::Encoder& out, const Field& field, std::size_t position) {
  out.moveTo(field.row, field.column + static_cast<int>(position));
}

void clearField(cept::Encoder& out, const Field& field) {
  placeCursor(out, field, 0);
  out.repeat(kEmptyCell, field.width);
  placeCursor(out, field, 0);
}

void showMessage(cept::Encoder& out, std::string_view cp850) {
  out.serviceMessage(24, cp850.substr(0, static_cast<std::size_t>(kColumns - 1)));
}

void clearMessage(cept::Encoder& out) { out.serviceMessage(24, ""); }

void showCommand(cept::Encoder& out, std::string_view digits, std::string_view message) {
  out.moveTo(24, 1).clearToEndOfRow();
  const std::string line = fmt::format("*{}", digits);
  out.text(line);
  if (!message.empty()) {
    out.text("  ");
    out.text(message.substr(0, static_cast<std::size_t>(kColumns - 1) - line.size() - 2));
  }
  out.moveTo(24, 1 + static_cast<int>(line.size()));
}

}  // namespace datexj
