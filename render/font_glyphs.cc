#include "render/font_glyphs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>

namespace render {
namespace {

// Outlines are taken at this size and scaled to each glyph box.
constexpr qreal kOutlineSize = 64;
// A monospaced letter's advance fills this share of a cell's width when the
// cell is shown at 4:5, as a 12 × 10 cell of a 4:3 screen is.
constexpr qreal kAdvanceShare = 0.8;

Status loadFont(const std::filesystem::path& path, QRawFont& font) {
  font.loadFromFile(QString::fromStdString(path.string()), kOutlineSize, QFont::PreferNoHinting);
  if (!font.isValid()) return Status(Status::Code::FontMissing, "Schrift nicht ladbar: " + path.string());
  return {};
}

bool supports(const QRawFont& font, const QString& text) {
  for (const char32_t c : text.toUcs4()) {
    if (!font.supportsCharacter(c)) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path FontGlyphs::defaultFontDir() { return KVT_FONT_DIR; }

Status FontGlyphs::load(std::unique_ptr<FontGlyphs>& out, const std::filesystem::path& fontDir) {
  QRawFont main;
  QRawFont fallback;
  Status status = loadFont(fontDir / "DejaVuSansMono-Bold.ttf", main);
  if (status.ok()) status = loadFont(fontDir / "DejaVuSans-Bold.ttf", fallback);
  if (!status.ok()) return status;
  out.reset(new FontGlyphs(std::move(main), std::move(fallback)));
  return {};
}

void FontGlyphs::draw(const Letter& letter, Coverage& out) {
  if (out.width <= 0 || out.height <= 0) return;
  QString text = QString::fromUcs4(&letter.base, 1);
  if (letter.mark != 0) text += QString::fromUcs4(&letter.mark, 1);
  text = text.normalized(QString::NormalizationForm_C);
  const QRawFont& font = supports(main_, text) || !supports(fallback_, text) ? main_ : fallback_;

  const QList<quint32> glyphs = font.glyphIndexesForString(text);
  if (glyphs.isEmpty()) return;
  const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
  // Every letter is placed in the grid of the monospaced font, so that
  // fallback letters line up with the others.
  const qreal cellAdvance = main_.averageCharWidth();
  const qreal scaleY = out.height / (main_.ascent() + main_.descent());
  const qreal scaleX = kAdvanceShare * out.width / cellAdvance;

  QPainterPath path;
  qreal pen = 0;
  for (qsizetype i = 0; i < glyphs.size(); ++i) {
    // A combining mark that did not compose has no advance and is drawn
    // left of its origin, over the letter before it.
    path.addPath(font.pathForGlyph(glyphs[i]).translated(pen, 0));
    pen += advances[i].x();
  }
  const qreal offsetX = (out.width - pen * scaleX) / 2;

  QImage image(out.width, out.height, QImage::Format_Alpha8);
  image.fill(0);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(offsetX, main_.ascent() * scaleY);
    painter.scale(scaleX, scaleY);
    painter.fillPath(path, Qt::black);
  }
  for (int y = 0; y < out.height; ++y) {
    const uchar* line = image.constScanLine(y);
    std::copy(line, line + out.width, &out.at(0, y));
  }
  out.settle();
}

}  // namespace render

#if defined(__SANITIZE_ADDRESS__)
// fontconfig, which Qt asks about the system's fonts, keeps a few hundred
// bytes it never frees; LeakSanitizer would report them in every program
// that draws letters.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
