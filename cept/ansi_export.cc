#include "cept/ansi_export.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "cept/cell_text.h"

namespace cept {
namespace {

// Transparent colours have no colour of their own: the terminal's shows.
struct Colour {
  bool terminal = true;
  Rgb rgb;
  friend bool operator==(const Colour&, const Colour&) = default;
};

struct TerminalStyle {
  Colour foreground;
  Colour background;
  bool blink = false;
  bool underline = false;
  friend bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};

Colour colourOf(const Palette& palette, int number) {
  if (Palette::transparent(number)) return Colour{};
  return Colour{false, palette.colour(number)};
}

Colour backgroundOf(const Screen& screen, int row, const Cell& cell) {
  if (!Palette::transparent(cell.style.background)) return colourOf(screen.palette(), cell.style.background);
  const std::uint8_t rowBackground = screen.rowBackground(row);
  if (rowBackground != Screen::kNoRowBackground && !Palette::transparent(rowBackground)) {
    return colourOf(screen.palette(), rowBackground);
  }
  return colourOf(screen.palette(), screen.screenBackground());
}

TerminalStyle styleOf(const Screen& screen, int row, int column) {
  const Cell& cell = screen.cell(row, column);
  TerminalStyle style;
  style.foreground = colourOf(screen.palette(), cell.style.foreground);
  style.background = backgroundOf(screen, row, cell);
  if (cell.style.inverted) std::swap(style.foreground, style.background);
  style.blink = cell.style.flash != Flash::Steady && !hiddenCell(screen, row, column);
  style.underline = cell.style.lined && cell.glyph.set != CharacterSet::Mosaic && !cell.serialAttribute;
  return style;
}

// Index in the xterm 6 × 6 × 6 colour cube.
int cubeIndex(const Rgb& rgb) {
  constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
  const auto nearest = [&](int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(kLevels[static_cast<std::size_t>(i)] - value) < std::abs(kLevels[static_cast<std::size_t>(best)] - value)) best = i;
    }
    return best;
  };
  return 16 + 36 * nearest(rgb.red) + 6 * nearest(rgb.green) + nearest(rgb.blue);
}

void appendColour(std::string& out, const Colour& colour, bool foreground, AnsiColours mode) {
  if (colour.terminal) {
    out += foreground ? ";39" : ";49";
  } else if (mode == AnsiColours::TrueColour) {
    fmt::format_to(std::back_inserter(out), ";{};2;{};{};{}", foreground ? 38 : 48, colour.rgb.red, colour.rgb.green,
                   colour.rgb.blue);
  } else {
    fmt::format_to(std::back_inserter(out), ";{};5;{}", foreground ? 38 : 48, cubeIndex(colour.rgb));
  }
}

void appendStyle(std::string& out, const TerminalStyle& style, AnsiColours mode) {
  out += "\x1b[0";
  appendColour(out, style.foreground, true, mode);
  appendColour(out, style.background, false, mode);
  if (style.blink) out += ";5";
  if (style.underline) out += ";4";
  out += 'm';
}

}  // namespace

std::string toAnsiText(const Screen& screen, AnsiColours colours) {
  std::string out;
  for (int row = 0; row < kRows; ++row) {
    if (row != 0) out.push_back('\n');
    std::optional<TerminalStyle> current;
    for (int column = 0; column < kColumns; ++column) {
      const TerminalStyle style = row < screen.rowCount() ? styleOf(screen, row, column) : TerminalStyle{};
      if (style != current) {
        appendStyle(out, style, colours);
        current = style;
      }
      appendCellUtf8(out, screen, row, column);
    }
    out += "\x1b[0m";
  }
  return out;
}

}  // namespace cept
