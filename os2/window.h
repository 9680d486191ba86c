#pragma once
// The window calls: anchor block, window classes, standard and child
// windows, their position, presentation parameters and texts. Window
// functions are called on the thread that created the window; texts are
// code page 850.

#include "os2/types.h"

HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);

BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP windowProc, ULONG classStyle, ULONG windowWords);

// A frame window with title bar, menu and icon (from the resources idResources
// of module hmod, 0 = the program itself) and a client window of class
// clientClass. The client receives WM_CREATE before this returns.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, PULONG frameCreateFlags, PCSZ clientClass,
                        PCSZ title, ULONG clientStyle, HMODULE hmod, ULONG idResources,
                        PHWND clientWindow);

HWND WinCreateWindow(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND insertBehind, ULONG id, PVOID controlData,
                     PVOID presParams);

BOOL WinDestroyWindow(HWND window);

MRESULT WinDefWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

// Positions are relative to the parent, origin at its lower left.
BOOL WinSetWindowPos(HWND window, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
BOOL WinQueryWindowPos(HWND window, PSWP position);

// PP_FONTNAMESIZE takes "points.Face" (e.g. "10.Helv"); the colours take an
// RGB value in 4 bytes.
BOOL WinSetPresParam(HWND window, ULONG id, ULONG length, PVOID value);

BOOL WinInvalidateRect(HWND window, const RECTL* rect, BOOL includeChildren);

HWND WinWindowFromID(HWND parent, ULONG id);

BOOL WinSetWindowText(HWND window, PCSZ text);
// Copies at most length − 1 bytes and the terminator; returns the bytes copied.
LONG WinQueryWindowText(HWND window, LONG length, PCHAR buffer);
