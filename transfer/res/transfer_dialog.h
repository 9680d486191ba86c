#pragma once
// Dialog template 30: the entry dialog of one transfer order.

#include "os2/resources.h"
#include "os2/types.h"

namespace uebpm::res {

// Entry fields and the spin button of the dialog.
inline constexpr ULONG kFieldName = 31;
inline constexpr ULONG kFieldAccount = 32;
inline constexpr ULONG kFieldPurpose1 = 35;
inline constexpr ULONG kFieldPurpose2 = 36;
inline constexpr ULONG kFieldAmountDM = 37;
inline constexpr ULONG kFieldAmountPf = 38;
inline constexpr ULONG kDebitAccount = 39;

extern const os2::DialogTemplate kTransferDialogTemplate;

}  // namespace uebpm::res
