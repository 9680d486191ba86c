#include "transfer/res/transfer_dialog.h"

#include "cp850/literal.h"
#include "os2/dialog.h"
#include "os2/styles.h"
#include "transfer/res/ids.h"

namespace uebpm::res {

namespace {

using namespace cp850::literals;
using os2::DialogControl;

constexpr USHORT kNoId = 0xFFFF;
constexpr ULONG kEntry = WS_VISIBLE | WS_TABSTOP | ES_MARGIN;
constexpr ULONG kAmountEntry = WS_VISIBLE | WS_GROUP | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL;
constexpr ULONG kLabel = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_MNEMONIC;
constexpr ULONG kGroupBox = WS_VISIBLE | WS_GROUP | SS_GROUPBOX | DT_MNEMONIC;
constexpr ULONG kBlack = 0x000000;
constexpr ULONG kWhite = 0xFFFFFF;

constexpr DialogControl kControls[] = {
    {WC_ENTRYFIELD, nullptr, kFieldName, kEntry, 15, 146, 244, 8},
    {WC_ENTRYFIELD, nullptr, kFieldAccount, kEntry, 15, 125, 117, 8},
    {WC_ENTRYFIELD, nullptr, kFieldAmountDM, kAmountEntry, 158, 84, 55, 8},
    {WC_ENTRYFIELD, nullptr, kFieldAmountPf, kAmountEntry, 224, 84, 35, 8},
    {WC_ENTRYFIELD, nullptr, kFieldPurpose1, kEntry, 15, 69, 244, 8},
    {WC_ENTRYFIELD, nullptr, kFieldPurpose2, kEntry, 15, 55, 244, 8},
    {WC_SPINBUTTON, nullptr, kDebitAccount, WS_VISIBLE | WS_GROUP | WS_TABSTOP | SPBS_MASTER | SPBS_JUSTLEFT, 13, 30,
     247, 10},
    {WC_STATIC, "Name"_cp850, kNoId, kLabel, 15, 156, 163, 8},
    {WC_STATIC, "Konto-Nr"_cp850, kNoId, kLabel, 13, 135, 128, 8},
    {WC_STATIC, "Bankleitzahl"_cp850, kNoId, kLabel, 158, 136, 89, 7},
    {WC_STATIC, "Konto"_cp850, kNoId, kGroupBox, 4, 26, 265, 22},
    {WC_STATIC, "Empfänger"_cp850, kNoId, kGroupBox, 4, 50, 264, 121},
    {WC_STATIC, "Verwendungszweck"_cp850, kNoId, kLabel, 13, 79, 106, 8},
    {WC_STATIC, "Betrag DM"_cp850, kNoId, kLabel, 157, 94, 52, 8},
    {WC_STATIC, "Pf"_cp850, kNoId, kLabel, 234, 94, 21, 8},
    {WC_STATIC, "bei Kreditinstitut"_cp850, kNoId, kLabel, 13, 115, 115, 8},
    {WC_STATIC, "", kNoId, kGroupBox, 160, 3, 110, 23},
    {WC_BUTTON, "~OK"_cp850, DID_OK, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 216, 7, 45, 12},
    {WC_BUTTON, "~Abbruch"_cp850, DID_CANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 166, 7, 45, 12},
    {WC_STATIC, " 50040000"_cp850, kNoId, kLabel, 156, 125, 104, 8, kBlack, kWhite},
    {WC_STATIC, " COMMERZBANK FRANKFURT"_cp850, kNoId, kLabel, 13, 106, 247, 8, kBlack, kWhite},
};

}  // namespace

const os2::DialogTemplate kTransferDialogTemplate{
    kTransferDialog,
    "Überweisung"_cp850,
    WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER,
    FCF_TITLEBAR | FCF_SYSMENU,
    9,
    10,
    274,
    173,
    "8.Helv",
    kControls,
};

}  // namespace uebpm::res
