#pragma once
// Helpers shared by the CEPT tests: byte strings in hex, fixtures, decoding.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cept/receiver.h"
#include "cept/screen.h"
#include "cept/text_export.h"

namespace cept::testing {

// "1f 41 41" → the bytes 1F 41 41.
inline std::string hex(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

inline std::filesystem::path fixtureDir() { return KVT_FIXTURE_DIR; }
inline std::filesystem::path dataDir() { return KVT_TEST_DATA_DIR; }

// A file a test needs and cannot read fails that test (never an empty page).
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("test data missing: " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string fixture(std::string_view name) { return readFile(fixtureDir() / name); }

// The 24 rows as CP850 text, LF-joined.
inline std::string pageText(const Screen& screen) { return toText(screen, 0, 0, kRows - 1, kColumns - 1); }

// One row (1-based, as the host addresses it) of the CP850 export.
inline std::string rowText(const Screen& screen, int row) { return toText(screen, row - 1, 0, row - 1, kColumns - 1); }

// A receiver that has been fed `bytes` in one piece.
struct Decoded {
  explicit Decoded(std::string_view bytes) { receiver.feed(bytes); }
  const Screen& screen() const { return receiver.screen(); }
  const Cell& cell(int row, int column) const { return receiver.screen().cell(row - 1, column - 1); }
  std::string row(int r) const { return rowText(receiver.screen(), r); }
  Receiver receiver;
};

}  // namespace cept::testing
