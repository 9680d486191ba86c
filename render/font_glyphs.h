#pragma once
// Letters from a font file: DejaVu Sans Mono, with DejaVu Sans for the
// characters it lacks, loaded by path (never through the system's font
// lookup), so that pictures come out the same on every machine with the
// Debian font package. Needs a QGuiApplication.

#include <QRawFont>

#include <filesystem>
#include <memory>

#include "render/glyph_source.h"
#include "render/status.h"

namespace render {

class FontGlyphs final : public GlyphSource {
 public:
  // The fonts in `fontDir` (the build's KVT_FONT_DIR by default).
  static Status load(std::unique_ptr<FontGlyphs>& out, const std::filesystem::path& fontDir = defaultFontDir());
  static std::filesystem::path defaultFontDir();

  void draw(const Letter& letter, Coverage& out) override;

 private:
  FontGlyphs(QRawFont main, QRawFont fallback) : main_(std::move(main)), fallback_(std::move(fallback)) {}

  QRawFont main_;
  QRawFont fallback_;
};

}  // namespace render
