#pragma once
// A dial entry: which line the decoder program opens for KvtConnect(n).
//
//   builtin             the built-in service (datexj --stdio)
//   tcp:HOST:PORT       a CEPT host on the network; HOST may be [IPv6]
//   exec:COMMAND        a program whose standard input/output is the line
//
// each optionally followed by ";sync=dct" (the host answers every key with
// exactly one DCT, as the built-in service does) or ";sync=page" (wait for
// the page's DCT and a short quiet time, the default for tcp: and exec:).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

struct DialEntry {
  enum class Kind { Builtin, Tcp, Exec };
  enum class Sync { Dct, Page };

  Kind kind = Kind::Builtin;
  std::string host;     // Tcp: name or address, without brackets
  std::uint16_t port = 0;
  std::string command;  // Exec: the command line, UTF-8 for the host
  Sync sync = Sync::Dct;
};

// Parses an entry as stored (code page 850). On failure returns nullopt and
// says why in reason (German, CP850).
std::optional<DialEntry> parseDialEntry(std::string_view text, std::string& reason);

}  // namespace settings
