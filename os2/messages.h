#pragma once
// Message numbers and the values that travel with them.

#include "os2/types.h"

// Window messages.
inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_CREATE = 0x0001;
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_SIZE = 0x0007;
inline constexpr ULONG WM_COMMAND = 0x0020;
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_CLOSE = 0x0029;
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_CONTROL = 0x0030;
inline constexpr ULONG WM_INITDLG = 0x003B;
inline constexpr ULONG WM_USER = 0x1000;

// Sources of a WM_COMMAND (low half of mp2).
inline constexpr USHORT CMDSRC_OTHER = 0;
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;

// List box messages.
inline constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
inline constexpr ULONG LM_INSERTITEM = 0x0161;
inline constexpr ULONG LM_DELETEITEM = 0x0163;
inline constexpr ULONG LM_SELECTITEM = 0x0164;
inline constexpr ULONG LM_QUERYSELECTION = 0x0165;
inline constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;
inline constexpr ULONG LM_QUERYITEMTEXT = 0x0168;
inline constexpr ULONG LM_DELETEALL = 0x016E;

// Item positions and list box results.
inline constexpr SHORT LIT_END = -1;
inline constexpr SHORT LIT_NONE = -1;
inline constexpr SHORT LIT_FIRST = -1;
inline constexpr SHORT LIT_MEMERROR = -2;
inline constexpr SHORT LIT_ERROR = -3;

// List boxes here are not limited to 32767 lines. An item index travels in
// the low 16 bits of mp1 as usual; its bits above 16 travel in the upper half
// of the (64-bit) parameter, so indices below 65536 pack exactly as before.
// The second value (a text length) stays in bits 16–31.
inline MPARAM MPFROMITEMINDEX(ULONG index, USHORT second = 0) {
  const auto low = static_cast<std::uint64_t>(index & 0xFFFFu) | (static_cast<std::uint64_t>(second) << 16);
  const auto high = static_cast<std::uint64_t>(index >> 16) << 32;
  return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(low | high));
}
inline ULONG ITEMINDEXFROMMP(MPARAM mp) {
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(mp));
  return static_cast<ULONG>((bits & 0xFFFFu) | ((bits >> 32) << 16));
}

// Entry field messages.
inline constexpr ULONG EM_SETTEXTLIMIT = 0x0143;

// Spin button messages.
inline constexpr ULONG SPBM_SETARRAY = 0x0206;
inline constexpr ULONG SPBM_SETCURRENTVALUE = 0x0208;
