#pragma once
// The base types of the platform as the programs use them: fixed-width
// integers under their platform names, handles, the message parameter type
// and its packing helpers, the queue message. A message parameter is
// pointer-sized, so a pointer or a handle travels in it unchanged.

#include <cstdint>

using BYTE = std::uint8_t;
using CHAR = char;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = std::uint32_t;
using APIRET = ULONG;

using PSZ = char*;
using PCSZ = const char*;
using PVOID = void*;
using PULONG = ULONG*;
using PCHAR = char*;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

// Handles are 32-bit numbers; 0 is no handle.
using LHANDLE = ULONG;
using HWND = LHANDLE;
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HMODULE = LHANDLE;
using HINI = LHANDLE;
using PHWND = HWND*;
inline constexpr LHANDLE NULLHANDLE = 0;

using MPARAM = void*;
using MRESULT = void*;

using PFNWP = MRESULT (*)(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

struct POINTL {
  LONG x;
  LONG y;
};

struct RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
};
using PRECTL = RECTL*;

struct QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;
  POINTL ptl;
  ULONG reserved;
};
using PQMSG = QMSG*;

// Window position as WinQueryWindowPos reports it: origin at the lower left
// of the parent.
struct SWP {
  ULONG fl;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  HWND hwndInsertBehind;
  HWND hwnd;
};
using PSWP = SWP*;

// --- packing of message parameters and results ---------------------------

inline MPARAM MPFROMP(const void* p) { return const_cast<void*>(p); }
inline MPARAM MPFROMHWND(HWND hwnd) { return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(hwnd)); }
inline MPARAM MPFROMLONG(ULONG value) { return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(value)); }
inline MPARAM MPFROMSHORT(USHORT value) { return MPFROMLONG(value); }
inline MPARAM MPFROM2SHORT(USHORT low, USHORT high) {
  return MPFROMLONG(static_cast<ULONG>(low) | (static_cast<ULONG>(high) << 16));
}

inline void* PVOIDFROMMP(MPARAM mp) { return mp; }
inline HWND HWNDFROMMP(MPARAM mp) { return static_cast<HWND>(reinterpret_cast<std::uintptr_t>(mp)); }
inline ULONG LONGFROMMP(MPARAM mp) { return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mp)); }
inline USHORT SHORT1FROMMP(MPARAM mp) { return static_cast<USHORT>(LONGFROMMP(mp)); }
inline USHORT SHORT2FROMMP(MPARAM mp) { return static_cast<USHORT>(LONGFROMMP(mp) >> 16); }

inline MRESULT MRFROMP(const void* p) { return const_cast<void*>(p); }
inline MRESULT MRFROMLONG(ULONG value) { return reinterpret_cast<MRESULT>(static_cast<std::uintptr_t>(value)); }
inline MRESULT MRFROMSHORT(USHORT value) { return MRFROMLONG(value); }
inline MRESULT MRFROM2SHORT(USHORT low, USHORT high) {
  return MRFROMLONG(static_cast<ULONG>(low) | (static_cast<ULONG>(high) << 16));
}
inline void* PVOIDFROMMR(MRESULT mr) { return mr; }
inline ULONG LONGFROMMR(MRESULT mr) { return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mr)); }
inline USHORT SHORT1FROMMR(MRESULT mr) { return static_cast<USHORT>(LONGFROMMR(mr)); }
inline USHORT SHORT2FROMMR(MRESULT mr) { return static_cast<USHORT>(LONGFROMMR(mr) >> 16); }
