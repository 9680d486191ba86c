#include "os2/icon.h"

#include <QPixmap>

#include <cstring>

namespace os2::detail {

QImage imageFromResource(const IconResource& icon) {
  int width = 0;
  for (const char* row : icon.rows) width = std::max(width, static_cast<int>(std::strlen(row)));
  QImage image(width, static_cast<int>(icon.rows.size()), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 0; y < image.height(); ++y) {
    const char* row = icon.rows[static_cast<std::size_t>(y)];
    for (int x = 0; row[x] != '\0'; ++x) {
      for (const IconColour& colour : icon.palette) {
        if (colour.key == row[x]) {
          image.setPixel(x, y, colour.argb);
          break;
        }
      }
    }
  }
  return image;
}

QIcon iconFromResource(const IconResource& icon) {
  const QImage image = imageFromResource(icon);
  QIcon result;
  // Scaled without smoothing, the drawn pixels stay crisp.
  for (const int size : {16, 32, 48, 64}) {
    result.addPixmap(QPixmap::fromImage(image.scaled(size, size, Qt::KeepAspectRatio, Qt::FastTransformation)));
  }
  return result;
}

}  // namespace os2::detail
