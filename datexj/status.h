#pragma once
// Results across the module's borders: a code of the service's own and a
// German message, never an exception.

#include "status/status.h"

namespace datexj {

enum class ErrorCode {
  Ok = 0,
  Usage,         // bad command line
  AccountsFile,  // accounts file missing, unreadable or malformed
  AccountRule,   // an account that the rules of the file refuse
  Ledger,        // the ledger cannot be opened, read or written
  Network,       // listening socket or connection
  Io,            // other file or pipe I/O
  Internal,
};

using Status = kvt::Status<ErrorCode>;

// A value or the status that explains why there is none.
template <class T>
using Result = kvt::Result<T, ErrorCode>;

}  // namespace datexj
