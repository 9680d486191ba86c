#include "picture_compare.h"

#include <algorithm>
#include <cstdlib>

#include "render/png_file.h"

namespace render::testing {

std::filesystem::path actualPictureDir() { return KVT_ACTUAL_PICTURE_DIR; }

Comparison compareWithGolden(const Image& actual, const std::filesystem::path& golden, const std::string& name,
                             int tolerance, int strayPixels) {
  Comparison result;
  // KVT_UPDATE_GOLDEN=1 writes the pictures as the new golden files.
  if (const char* update = std::getenv("KVT_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    const Status status = savePng(actual, golden);
    result.same = status.ok();
    result.report = status.ok() ? "golden picture written: " + golden.string() : status.message();
    return result;
  }
  const QImage expected = QImage(QString::fromStdString(golden.string())).convertToFormat(QImage::Format_RGBA8888);
  const std::filesystem::path dir = actualPictureDir();
  std::filesystem::create_directories(dir);
  const std::filesystem::path actualFile = dir / (name + ".png");
  if (expected.isNull() || expected.width() != actual.width() || expected.height() != actual.height()) {
    (void)savePng(actual, actualFile);
    result.report = "golden picture " + golden.string() + " missing or of another size; actual: " + actualFile.string();
    return result;
  }
  Image difference(actual.width(), actual.height());
  int strays = 0;
  int worst = 0;
  for (int y = 0; y < actual.height(); ++y) {
    const auto* line = reinterpret_cast<const Pixel*>(expected.constScanLine(y));
    for (int x = 0; x < actual.width(); ++x) {
      const Pixel a = actual.pixel(x, y);
      const Pixel e = line[x];
      int most = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((e >> shift) & 0xFF)));
      }
      worst = std::max(worst, most);
      if (most > tolerance) {
        ++strays;
        difference.setPixel(x, y, 0xFF0000FFu);  // red where the pictures differ
      }
    }
  }
  result.same = strays <= strayPixels;
  if (!result.same) {
    (void)savePng(actual, actualFile);
    (void)savePng(difference, dir / (name + ".diff.png"));
    result.report = std::to_string(strays) + " pixels differ (largest difference " + std::to_string(worst) +
                    "); actual picture: " + actualFile.string() + ", differences: " + (dir / (name + ".diff.png")).string();
  }
  return result;
}

}  // namespace render::testing
