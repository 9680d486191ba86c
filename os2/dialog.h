#pragma once
// Modal dialogs from dialog templates (see resources.h): the dialog
// procedure gets WM_INITDLG, then WM_COMMAND from its push buttons (Enter
// presses the default button, Esc and closing the window give DID_CANCEL)
// until it calls WinDismissDlg.

#include "os2/types.h"

inline constexpr USHORT DID_OK = 1;
inline constexpr USHORT DID_CANCEL = 2;
inline constexpr USHORT DID_ERROR = 0xFFFF;

// Runs the dialog idDialog of module hmod (0 = the program itself) and
// returns the result given to WinDismissDlg, DID_ERROR when there is no such
// template. The queue keeps being handled while the dialog is open.
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dialogProc, HMODULE hmod, ULONG idDialog, PVOID createParams);
BOOL WinDismissDlg(HWND dialog, ULONG result);
MRESULT WinDefDlgProc(HWND dialog, ULONG message, MPARAM mp1, MPARAM mp2);
MRESULT WinSendDlgItemMsg(HWND dialog, ULONG id, ULONG message, MPARAM mp1, MPARAM mp2);
