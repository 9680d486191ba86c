#pragma once
// Window styles, frame creation flags, special window handles, positioning
// flags, presentation parameters and the built-in window classes.

#include "os2/types.h"

// Special handles.
inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;

// Styles of every window.
inline constexpr ULONG WS_VISIBLE = 0x80000000;
inline constexpr ULONG WS_DISABLED = 0x40000000;
inline constexpr ULONG WS_CLIPCHILDREN = 0x20000000;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG WS_SAVEBITS = 0x04000000;
inline constexpr ULONG WS_GROUP = 0x00010000;
inline constexpr ULONG WS_TABSTOP = 0x00020000;

// Class styles.
inline constexpr ULONG CS_MOVENOTIFY = 0x00000001;
inline constexpr ULONG CS_SIZEREDRAW = 0x00000004;

// Frame creation flags.
inline constexpr ULONG FCF_TITLEBAR = 0x00000001;
inline constexpr ULONG FCF_SYSMENU = 0x00000002;
inline constexpr ULONG FCF_MENU = 0x00000004;
inline constexpr ULONG FCF_SIZEBORDER = 0x00000008;
inline constexpr ULONG FCF_MINBUTTON = 0x00000010;
inline constexpr ULONG FCF_MAXBUTTON = 0x00000020;
inline constexpr ULONG FCF_MINMAX = FCF_MINBUTTON | FCF_MAXBUTTON;
inline constexpr ULONG FCF_DLGBORDER = 0x00000100;
inline constexpr ULONG FCF_BORDER = 0x00000200;
inline constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
inline constexpr ULONG FCF_TASKLIST = 0x00000800;
inline constexpr ULONG FCF_ICON = 0x00004000;
inline constexpr ULONG FCF_ACCELTABLE = 0x00008000;
inline constexpr ULONG FCF_STANDARD = 0x0000CC3F;

// Frame styles (dialog templates).
inline constexpr ULONG FS_DLGBORDER = 0x00000080;
inline constexpr ULONG FS_BORDER = 0x00000100;
inline constexpr ULONG FS_SIZEBORDER = 0x00000800;

// Frame control ids.
inline constexpr USHORT FID_CLIENT = 0x8008;

// List box styles.
inline constexpr ULONG LS_MULTIPLESEL = 0x00000001;
inline constexpr ULONG LS_NOADJUSTPOS = 0x00000004;
inline constexpr ULONG LS_HORZSCROLL = 0x00000008;

// Entry field styles.
inline constexpr ULONG ES_LEFT = 0x00000000;
inline constexpr ULONG ES_AUTOSCROLL = 0x00000004;
inline constexpr ULONG ES_MARGIN = 0x00000008;
inline constexpr ULONG ES_READONLY = 0x00000020;

// Static control styles and text drawing flags.
inline constexpr ULONG SS_TEXT = 0x00000001;
inline constexpr ULONG SS_GROUPBOX = 0x00000002;
inline constexpr ULONG DT_LEFT = 0x00000000;
inline constexpr ULONG DT_CENTER = 0x00000100;
inline constexpr ULONG DT_RIGHT = 0x00000200;
inline constexpr ULONG DT_MNEMONIC = 0x00002000;

// Button styles.
inline constexpr ULONG BS_PUSHBUTTON = 0x00000000;
inline constexpr ULONG BS_DEFAULT = 0x00000400;

// Spin button styles.
inline constexpr ULONG SPBS_ALLCHARACTERS = 0x00000000;
inline constexpr ULONG SPBS_NUMERICONLY = 0x00000001;
inline constexpr ULONG SPBS_READONLY = 0x00000002;
inline constexpr ULONG SPBS_JUSTRIGHT = 0x00000004;
inline constexpr ULONG SPBS_JUSTLEFT = 0x00000008;
inline constexpr ULONG SPBS_MASTER = 0x00000010;

// WinSetWindowPos flags.
inline constexpr ULONG SWP_SIZE = 0x0001;
inline constexpr ULONG SWP_MOVE = 0x0002;
inline constexpr ULONG SWP_ZORDER = 0x0004;
inline constexpr ULONG SWP_SHOW = 0x0008;
inline constexpr ULONG SWP_HIDE = 0x0010;

// Presentation parameters.
inline constexpr ULONG PP_FOREGROUNDCOLOR = 1;
inline constexpr ULONG PP_BACKGROUNDCOLOR = 3;
inline constexpr ULONG PP_FONTNAMESIZE = 15;

// Built-in window classes.
inline constexpr PCSZ WC_FRAME = "#1";
inline constexpr PCSZ WC_BUTTON = "#3";
inline constexpr PCSZ WC_STATIC = "#5";
inline constexpr PCSZ WC_ENTRYFIELD = "#6";
inline constexpr PCSZ WC_LISTBOX = "#7";
inline constexpr PCSZ WC_SPINBUTTON = "#32";
