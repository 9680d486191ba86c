#include "datexj/pages.h"

#include <array>

#include "cp850/literal.h"

namespace datexj {
namespace {

using namespace cp850::literals;
using cept::Colour;

constexpr const char* kService = "Datex-J";
constexpr const char* kBank = "Commerzbank";

constexpr FixedText kWelcomeTexts[] = {
    {7, 2, "Ihr Bildschirmtext-Zugang ist bereit."_cp850},
    {9, 2, "Weiter zur Übersicht mit #"_cp850, Colour::Yellow},
    {12, 2, "Seiten rufen Sie mit * Nummer # auf,"_cp850},
    {13, 2, "zum Beispiel *38900# für die"_cp850},
    {14, 2, "Kontoführung der Commerzbank."_cp850},
    {16, 2, "*9# verlässt ein Angebot."_cp850},
};

constexpr FixedText kStartTexts[] = {
    {6, 2, "Angebote"_cp850, Colour::Yellow},
    {8, 2, "*38900#  Commerzbank Kontoführung"_cp850},
    {10, 2, "*0#      diese Übersicht"_cp850},
    {11, 2, "*9#      Angebot verlassen"_cp850},
    {21, 2, "Seitenwahl: * Nummer #"_cp850, Colour::Cyan},
};

constexpr FixedText kMenuTexts[] = {
    {6, 2, "Bitte wählen Sie:"_cp850},
    {8, 3, " 363  Kontoführung"_cp850},
    {9, 3, "1143  Kontoführung für Programme"_cp850},
    {11, 2, "Ihre Wahl:"_cp850},
    {11, 18, "und #"_cp850},
    {22, 2, "*9# Angebot verlassen"_cp850, Colour::Cyan},
};
constexpr Field kMenuFields[] = {
    {FieldId::MenuChoice, 11, 13, 4, Accepts::Digits, Ends::OnSend, Echo::Plain},
};

constexpr FixedText kLoginTexts[] = {
    {6, 2, "Bitte melden Sie sich an."_cp850},
    {8, 2, "Kontonummer:"_cp850},
    {10, 2, "PIN:"_cp850},
    {13, 2, "Die Kontonummer ist vollständig, sobald"_cp850, Colour::Cyan},
    {14, 2, "sie ein bekanntes Konto nennt, sonst"_cp850, Colour::Cyan},
    {15, 2, "mit #. Die PIN hat 5 Ziffern."_cp850, Colour::Cyan},
    {22, 2, "*9# Angebot verlassen"_cp850, Colour::Cyan},
};
constexpr Field kLoginFields[] = {
    {FieldId::LoginAccount, 8, 15, 10, Accepts::Digits, Ends::AtKnownAccount, Echo::Plain},
    {FieldId::LoginPin, 10, 15, 5, Accepts::Digits, Ends::WhenFull, Echo::Hidden},
};

constexpr FixedText kAccountMenuTexts[] = {
    {9, 2, "Bitte wählen Sie:"_cp850},
    {11, 4, "31  Überweisung"_cp850},
    {13, 2, "Ihre Wahl:"_cp850},
    {13, 18, "und #"_cp850},
    {22, 2, "*9# Abmelden und Angebot verlassen"_cp850, Colour::Cyan},
};
constexpr Field kAccountMenuFields[] = {
    {FieldId::AccountChoice, 13, 13, 4, Accepts::Digits, Ends::OnSend, Echo::Plain},
};

constexpr FixedText kTransferTexts[] = {
    {5, 1, "Empfänger"_cp850, Colour::Yellow},
    {6, 1, "Konto-Nr. :"_cp850},
    {7, 1, "Name      :"_cp850},
    {8, 1, "BLZ       : 50040000"_cp850},
    {9, 1, "Bank      : COMMERZBANK FRANKFURT"_cp850},
    {11, 1, "Betrag DM :"_cp850},
    {12, 1, "Pfennig   :"_cp850},
    {14, 1, "Verwendungszweck"_cp850, Colour::Yellow},
    {15, 1, "Zeile 1   :"_cp850},
    {16, 1, "Zeile 2   :"_cp850},
    {21, 1, "Jedes Feld mit # abschließen; der"_cp850, Colour::Cyan},
    {22, 1, "Pfennigbetrag endet nach 2 Ziffern."_cp850, Colour::Cyan},
};
// Widths are never smaller than the programs' own fields: account 10,
// name 27, DM 10, Pf 2, purpose lines 27 characters.
constexpr Field kTransferFields[] = {
    {FieldId::PayeeAccount, 6, 13, 10, Accepts::Digits, Ends::OnSend, Echo::Plain},
    {FieldId::PayeeName, 7, 13, 27, Accepts::Text, Ends::OnSend, Echo::Plain},
    {FieldId::AmountDm, 11, 13, 10, Accepts::Digits, Ends::OnSend, Echo::Plain},
    {FieldId::AmountPf, 12, 13, 2, Accepts::Digits, Ends::WhenFullOrSend, Echo::Plain},
    {FieldId::Purpose1, 15, 13, 27, Accepts::Text, Ends::OnSend, Echo::Plain},
    {FieldId::Purpose2, 16, 13, 27, Accepts::Text, Ends::OnSend, Echo::Plain},
};

constexpr FixedText kSummaryTexts[] = {
    {20, 2, "Stimmen die Angaben? Weiter mit #"_cp850, Colour::Yellow},
    {22, 2, "*9# Abmelden und Angebot verlassen"_cp850, Colour::Cyan},
};

constexpr FixedText kReleaseTexts[] = {
    {19, 2, "Soll die Überweisung freigegeben"_cp850, Colour::Yellow},
    {20, 2, "werden? Freigeben mit #"_cp850, Colour::Yellow},
    {22, 2, "*9# Abmelden und Angebot verlassen"_cp850, Colour::Cyan},
};

constexpr FixedText kConfirmationTexts[] = {
    {6, 1, "Bitte geben Sie Ihre Kontonummer oder"_cp850},
    {7, 1, "die des Empfängers ein, direkt danach"_cp850},
    {8, 1, "Ihre PIN oder eine TAN, dann #."_cp850},
    {10, 1, "Eingabe   :"_cp850},
    {22, 2, "*9# Abmelden und Angebot verlassen"_cp850, Colour::Cyan},
};
constexpr Field kConfirmationFields[] = {
    {FieldId::ConfirmationDigits, 10, 13, 15, Accepts::Digits, Ends::OnSend, Echo::Hidden},
};

constexpr FixedText kResultTexts[] = {
    {20, 2, "#  neue Überweisung"_cp850, Colour::Cyan},
    {21, 2, "9  Kontoführung"_cp850, Colour::Cyan},
};

constexpr FixedText kRefusalTexts[] = {
    {17, 2, "Es wurde nichts gebucht."_cp850},
    {20, 2, "#  neue Überweisung"_cp850, Colour::Cyan},
    {21, 2, "9  Kontoführung"_cp850, Colour::Cyan},
};

constexpr std::array kPages = {
    Page{PageId::Welcome, kService, "", "Willkommen bei Datex-J", kWelcomeTexts, {}, Shows::Nothing},
    Page{PageId::Start, kService, "0a", "Übersicht"_cp850, kStartTexts, {}, Shows::Nothing},
    Page{PageId::Menu, kBank, "38900a", "Btx-Kontoführung"_cp850, kMenuTexts, kMenuFields, Shows::Nothing},
    Page{PageId::Login, kBank, "38900b", "Anmeldung", kLoginTexts, kLoginFields, Shows::Nothing},
    Page{PageId::AccountMenu, kBank, "38900c", "Kontoführung"_cp850, kAccountMenuTexts, kAccountMenuFields,
         Shows::LoginAccount, 6},
    Page{PageId::TransferForm, kBank, "38900d", "Überweisung"_cp850, kTransferTexts, kTransferFields,
         Shows::LoginAccount, 18},
    Page{PageId::Summary, kBank, "38900e", "Überweisung prüfen"_cp850, kSummaryTexts, {}, Shows::Transfer, 6},
    Page{PageId::Release, kBank, "38900f", "Überweisung freigeben"_cp850, kReleaseTexts, {}, Shows::Transfer, 6},
    Page{PageId::Confirmation, kBank, "38900g", "Bestätigung"_cp850, kConfirmationTexts, kConfirmationFields,
         Shows::Nothing},
    Page{PageId::Result, kBank, "38900h", "Überweisung ausgeführt"_cp850, kResultTexts, {}, Shows::TransferAndOutcome, 6},
    Page{PageId::Refusal, kBank, "38900i", "Überweisung abgelehnt"_cp850, kRefusalTexts, {}, Shows::TransferAndReason, 6},
};

constexpr int length(const char* text) {
  int n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

constexpr bool tableIsComplete() {
  for (std::size_t i = 0; i < kPages.size(); ++i) {
    if (static_cast<std::size_t>(kPages[i].id) != i) return false;
    for (const auto& text : kPages[i].texts) {
      if (text.column + length(text.cp850) - 1 > 40) return false;
    }
    if (kPages[i].fields.size() > static_cast<std::size_t>(kMaxFieldsPerPage)) return false;
    for (const auto& field : kPages[i].fields) {
      if (field.width > kMaxFieldWidth || field.column + field.width - 1 > 40) return false;
    }
  }
  return true;
}
static_assert(tableIsComplete(), "one entry per page, in the order of PageId, texts and fields within their row");

}  // namespace

const Page& page(PageId id) { return kPages[static_cast<std::size_t>(id)]; }

bool isBankPage(PageId id) { return id >= PageId::Menu; }

}  // namespace datexj
