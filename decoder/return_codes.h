#pragma once
// The decoder library's return codes and their German texts (code page 850).
//
//  code  name              meaning
//     0  Ok                success
//     1  NotInitialized    KvtInitializeDLL was not called first
//     2  NotOpened         no decoder is open (KvtOpen missing or failed)
//     3  AlreadyOpen       KvtOpen while a decoder is open
//     4  DecoderNotFound   the path does not lead to the decoder program
//     5  DecoderStart      the decoder program did not start or answer
//     6  NoDialEntry       the dial entry does not exist
//     7  LineRefused       the service could not be reached or refused
//     8  NotConnected      no connection is up
//     9  AlreadyConnected  KvtConnect while connected
//    10  LineLost          the service dropped the line
//    11  Timeout           the page did not arrive in time
//    12  BadArgument       an argument is out of range or malformed
//    13  CannotType        the character cannot be sent as a key
//    14  NoPage            no page has arrived yet
//    15  DecoderLost       the decoder program ended unexpectedly
//    16  Interrupted       a wait was ended by a hang-up or close
//    17  Settings          the settings store could not be read
//    18  Internal          an unexpected internal fault
//    19  PictureNotSaved   the page picture could not be written
//    20  TextNotFound      the page does not show the text looked for

#include <cstdint>

#include "decoder/kvtapi.h"

namespace decoder {

enum class ReturnCode : KvtCode {
  Ok = 0,
  NotInitialized = 1,
  NotOpened = 2,
  AlreadyOpen = 3,
  DecoderNotFound = 4,
  DecoderStart = 5,
  NoDialEntry = 6,
  LineRefused = 7,
  NotConnected = 8,
  AlreadyConnected = 9,
  LineLost = 10,
  Timeout = 11,
  BadArgument = 12,
  CannotType = 13,
  NoPage = 14,
  DecoderLost = 15,
  Interrupted = 16,
  Settings = 17,
  Internal = 18,
  PictureNotSaved = 19,
  TextNotFound = 20,
};

inline constexpr KvtCode kLastKnownCode = 20;

constexpr KvtCode toCode(ReturnCode code) { return static_cast<KvtCode>(code); }

// The German text of a code (CP850, NUL-terminated); unknown codes get a
// text that names the number's absence from the table.
const char* returnCodeText(KvtCode code);

}  // namespace decoder
