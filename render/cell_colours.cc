#include "render/cell_colours.h"

#include <utility>

namespace render {
namespace {

int phaseOf(int flashPhase) { return ((flashPhase % kFlashPhases) + kFlashPhases) % kFlashPhases; }

// True while a flashing glyph is dark.
bool flashDark(cept::Flash flash, int phase, int column) {
  using cept::Flash;
  const int third = phase % 3;
  switch (flash) {
    case Flash::Steady:
    case Flash::AlternateTables: return false;
    case Flash::Normal: return phase >= kFlashPhases / 2;
    case Flash::InvertedPhase: return phase < kFlashPhases / 2;
    case Flash::Phase1: return third == 0;
    case Flash::Phase2: return third == 1;
    case Flash::Phase3: return third == 2;
    case Flash::RunRight: return (phase - column % 3 + 3) % 3 == 0;
    case Flash::RunLeft: return (phase + column) % 3 == 0;
  }
  return false;
}

Pixel colourOr(const cept::Palette& palette, int number, Pixel behind) {
  return cept::Palette::transparent(number) ? behind : pixelOf(palette.colour(number));
}

}  // namespace

Pixel borderColour(const cept::Screen& screen) {
  return colourOr(screen.palette(), screen.screenBackground(), pixelOf(cept::Rgb{}));
}

Pixel behindRow(const cept::Screen& screen, int row) {
  const std::uint8_t rowBackground = screen.rowBackground(row);
  if (rowBackground != cept::Screen::kNoRowBackground && !cept::Palette::transparent(rowBackground)) {
    return pixelOf(screen.palette().colour(rowBackground));
  }
  return borderColour(screen);
}

CellColours cellColours(const cept::Screen& screen, int row, int column, const RenderOptions& options) {
  const cept::Cell& cell = screen.cell(row, column);
  const cept::Palette& palette = screen.palette();
  const int phase = phaseOf(options.flashPhase);
  const Pixel behind = behindRow(screen, row);

  int foreground = cell.style.foreground;
  // Alternating flash swaps tables 0 ↔ 1 and 2 ↔ 3 in its second half.
  if (cell.style.flash == cept::Flash::AlternateTables && phase >= kFlashPhases / 2) foreground ^= 8;

  CellColours colours;
  colours.foreground = colourOr(palette, foreground, behind);
  colours.background = colourOr(palette, cell.style.background, behind);
  if (cell.style.inverted) std::swap(colours.foreground, colours.background);
  colours.glyphShown = !(cell.style.conceal && !options.reveal) && !flashDark(cell.style.flash, phase, column);
  return colours;
}

}  // namespace render
