#include "render/png_file.h"

#include <QSaveFile>

namespace render {

QImage asQImage(const Image& image) {
  return QImage(image.bytes(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGBA8888);
}

Status savePng(const Image& image, const std::filesystem::path& path) {
  if (path.empty()) return Status(Status::Code::BadArgument, "kein Dateiname für das Bild");
  if (image.empty()) return Status(Status::Code::BadArgument, "leeres Bild");
  QSaveFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::WriteOnly)) {
    return Status(Status::Code::WriteFailed, path.string() + ": " + file.errorString().toStdString());
  }
  if (!asQImage(image).save(&file, "PNG")) {
    file.cancelWriting();
    return Status(Status::Code::WriteFailed, path.string() + ": PNG nicht schreibbar");
  }
  if (!file.commit()) return Status(Status::Code::WriteFailed, path.string() + ": " + file.errorString().toStdString());
  return {};
}

}  // namespace render
