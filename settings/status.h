#pragma once
// The result of every settings operation that can fail. The module throws
// nothing across its border; callers test ok() and show message(), a German
// UTF-8 text that names the file concerned.

#include <cstdint>
#include <string>

#include "status/status.h"

namespace settings {

// Stable numbers: kvtsettings maps them to exit codes, other modules to
// their own error codes.
enum class StatusCode : std::uint8_t {
  Ok = 0,
  UnknownName = 1,      // no such setting
  InvalidValue = 2,     // value breaks the setting's rule
  NotSet = 3,           // the setting has no value
  WrongKind = 4,        // e.g. a PIN asked for through value()
  BufferTooSmall = 5,   // caller's buffer cannot hold the value
  IoError = 6,          // a file could not be read, written or created
  CorruptStore = 7,     // settings file unparseable or holding a clear PIN
  KeyFileInvalid = 8,   // key file missing, wrong size, owner or mode
  PinUndecryptable = 9, // wrong key or tampered ciphertext
  DefaultsInvalid = 10, // shipped defaults file missing or broken
  NoConfigDir = 11,     // neither XDG_CONFIG_HOME nor HOME is usable
  CryptoUnavailable = 12,
  UnsafeFile = 13,      // settings file or folder that others may change
};

using Status = kvt::Status<StatusCode>;

// A failure whose text the module put together in code page 850 (its files'
// code set, and that of the names and values in them): the status holds it
// as UTF-8, like every other.
Status failure(StatusCode code, const std::string& cp850Text);

}  // namespace settings
