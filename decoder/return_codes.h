#pragma once
// The decoder library's return codes as a C++ type, and their German texts
// (code page 850). The numbers are the installed C constants'.

#include <cstdint>

#include "decoder/kvtapi.h"

namespace decoder {

enum class ReturnCode : KvtCode {
  Ok = KVT_OK,
  NotInitialized = KVT_NOT_INITIALIZED,
  NotOpened = KVT_NOT_OPENED,
  AlreadyOpen = KVT_ALREADY_OPEN,
  DecoderNotFound = KVT_DECODER_NOT_FOUND,
  DecoderStart = KVT_DECODER_START,
  NoDialEntry = KVT_NO_DIAL_ENTRY,
  LineRefused = KVT_LINE_REFUSED,
  NotConnected = KVT_NOT_CONNECTED,
  AlreadyConnected = KVT_ALREADY_CONNECTED,
  LineLost = KVT_LINE_LOST,
  Timeout = KVT_TIMEOUT,
  BadArgument = KVT_BAD_ARGUMENT,
  CannotType = KVT_CANNOT_TYPE,
  NoPage = KVT_NO_PAGE,
  DecoderLost = KVT_DECODER_LOST,
  Interrupted = KVT_INTERRUPTED,
  Settings = KVT_SETTINGS,
  Internal = KVT_INTERNAL,
  PictureNotSaved = KVT_PICTURE_NOT_SAVED,
  TextNotFound = KVT_TEXT_NOT_FOUND,
};

inline constexpr KvtCode kLastKnownCode = KVT_LAST_KNOWN_CODE;

constexpr KvtCode toCode(ReturnCode code) { return static_cast<KvtCode>(code); }

// The German text of a code (CP850, NUL-terminated); unknown codes get a
// text that names the number's absence from the table.
const char* returnCodeText(KvtCode code);

}  // namespace decoder
