// Any bytes from the line, in any chunks, through the whole receiver: parser,
// state and screen, the three text forms and the page picture.
//
// Input: the CEPT stream, then (read from the end) the chunking seed, the
// picture's options and a text area. The stream is decoded twice, in one
// piece and in chunks; the two screens must be the same.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cept/ansi_export.h"
#include "cept/receiver.h"
#include "cept/screen.h"
#include "cept/text_export.h"
#include "fuzz/fuzz_check.h"
#include "render/glyph_source.h"
#include "render/image.h"
#include "render/page_renderer.h"
#include "render/render_options.h"

namespace {

using fuzz::require;

constexpr std::size_t kPageTextBytes = cept::kRows * (cept::kColumns + 1) - 1;

bool validUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t length = 1;
    char32_t value = lead;
    if (lead >= 0x80) {
      if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
      } else {
        return false;
      }
      if (i + length > text.size()) return false;
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80) return false;
        value = (value << 6) | (next & 0x3Fu);
      }
      const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
      if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    }
    i += length;
  }
  return true;
}

std::size_t count(std::string_view text, char c) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), c)); }

void checkScreen(const cept::Screen& screen) {
  const cept::Cursor& cursor = screen.cursor();
  require(cursor.row >= 0 && cursor.row < screen.rowCount(), "Schreibmarke in einer gezeigten Zeile");
  require(cursor.column >= 0 && cursor.column < cept::kColumns, "Schreibmarke in einer Spalte");
  for (int row = 0; row < cept::kRows; ++row) {
    for (const cept::Cell& cell : screen.row(row)) {
      require(cell.style.foreground < cept::kColourCount && cell.style.background < cept::kColourCount,
              "Farbnummern in der Farbtafel");
      require(cell.glyph.code >= 0x20 && cell.glyph.code <= 0x7E, "Zeichencode 20-7E");
      require(cell.glyph.set <= cept::CharacterSet::Unknown, "bekannter Zeichensatz");
    }
  }
}

// The whole page and any area of it: fixed sizes, and an area is exactly
// its part of the whole page.
void checkText(const cept::Screen& screen, std::uint32_t area) {
  const std::string page = cept::toText(screen, 0, 0, cept::kRows - 1, cept::kColumns - 1);
  require(page.size() == kPageTextBytes, "Seitentext: 24 Zeilen zu 40 Bytes");
  for (int row = 0; row + 1 < cept::kRows; ++row) {
    require(page[static_cast<std::size_t>(row * (cept::kColumns + 1) + cept::kColumns)] == '\n',
            "Seitentext: LF nach jeder Zeile");
  }
  require(count(page, '\n') == cept::kRows - 1, "Seitentext: kein LF in einer Zeile");
  require(page.find('\0') == std::string::npos, "Seitentext ohne NUL");

  // Coordinates one beyond each edge too: those areas are refused.
  const int row0 = static_cast<int>(area & 0xFF) % (cept::kRows + 2) - 1;
  const int row1 = static_cast<int>((area >> 8) & 0xFF) % (cept::kRows + 2) - 1;
  const int col0 = static_cast<int>((area >> 16) & 0xFF) % (cept::kColumns + 2) - 1;
  const int col1 = static_cast<int>((area >> 24) & 0xFF) % (cept::kColumns + 2) - 1;
  const std::string text = cept::toText(screen, row0, col0, row1, col1);
  if (!cept::validTextArea(row0, col0, row1, col1)) {
    require(text.empty(), "ungültiger Bereich gibt keinen Text");
    return;
  }
  std::string expected;
  for (int row = row0; row <= row1; ++row) {
    if (row != row0) expected += '\n';
    expected += page.substr(static_cast<std::size_t>(row * (cept::kColumns + 1) + col0),
                            static_cast<std::size_t>(col1 - col0 + 1));
  }
  require(text == expected, "Bereichstext ist sein Teil des Seitentexts");
}

void checkTerminalForms(const cept::Screen& screen, cept::AnsiColours colours) {
  const std::string utf8 = cept::toUtf8Text(screen);
  require(validUtf8(utf8), "UTF-8-Text gültig");
  require(count(utf8, '\n') == cept::kRows - 1, "UTF-8-Text: 24 Zeilen");
  const std::string ansi = cept::toAnsiText(screen, colours);
  require(validUtf8(ansi), "Farbtext gültiges UTF-8");
  require(count(ansi, '\n') == cept::kRows - 1, "Farbtext: 24 Zeilen");
}

void checkPicture(const cept::Screen& screen, std::uint8_t choice) {
  render::RenderOptions options;
  // Scale 0 stands for the out-of-range values that are taken to the nearest.
  options.scaleX = 1 + (choice & 0x01);
  options.scaleY = (choice >> 1) & 0x03;
  options.flashPhase = (choice >> 4) & 0x07;
  options.reveal = (choice & 0x40) != 0;
  options.cursor = (choice & 0x80) != 0;
  render::BoxGlyphs glyphs;
  render::PageRenderer renderer(glyphs);
  render::Image picture;
  renderer.render(screen, options, picture);
  const int scaleX = std::max(options.scaleX, 1);
  const int scaleY = std::max(options.scaleY, 1);
  require(picture.width() == render::kPageWidth * scaleX && picture.height() == render::kPageHeight * scaleY,
          "Bildgröße nach Maßstab");
  render::Pixel alpha = 0xFF000000u;
  for (int y = 0; y < picture.height(); ++y) {
    for (const render::Pixel pixel : picture.row(y)) alpha &= pixel;
  }
  require(alpha == 0xFF000000u, "jeder Bildpunkt gezeichnet");
  // The second picture comes from the renderer's kept shapes.
  require(renderer.render(screen, options) == picture, "gleiches Bild aus den gemerkten Formen");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto chunking = input.ConsumeIntegral<std::uint8_t>();
  const auto picture = input.ConsumeIntegral<std::uint8_t>();
  const auto area = input.ConsumeIntegral<std::uint32_t>();
  const std::vector<std::uint8_t> stream = input.ConsumeRemainingBytes<std::uint8_t>();

  auto whole = std::make_unique<cept::Receiver>();
  const std::size_t dcts = whole->feed(std::span<const std::uint8_t>(stream));
  require(whole->dctCount() == dcts, "DCT-Zähler");

  // Chunking 0: a byte at a time; otherwise pieces of 1 … chunking bytes.
  auto chunked = std::make_unique<cept::Receiver>();
  std::minstd_rand random(chunking);
  std::size_t chunkedDcts = 0;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t length = chunking == 0 ? 1 : 1 + random() % chunking;
    const std::size_t piece = std::min(length, stream.size() - at);
    chunkedDcts += chunked->feed(std::span<const std::uint8_t>(stream).subspan(at, piece));
    at += piece;
  }
  require(chunkedDcts == dcts, "gleich viele DCTs in Stücken");
  require(chunked->screen() == whole->screen(), "gleicher Bildschirm in Stücken");

  const cept::Screen& screen = whole->screen();
  checkScreen(screen);
  checkText(screen, area);
  checkTerminalForms(screen, (chunking & 8) != 0 ? cept::AnsiColours::Palette256 : cept::AnsiColours::TrueColour);
  // The picture costs most: drawn for one input in eight.
  if ((chunking & 7) == 0) checkPicture(screen, picture);

  whole->reset();
  require(whole->screen() == cept::Receiver().screen() && whole->dctCount() == 0, "reset wie neu");
  return 0;
}
