#include "render/png_file.h"

#include <QSaveFile>

#include <sys/stat.h>


namespace render {

QImage asQImage(const Image& image) {
  return QImage(image.bytes(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGBA8888);
}

Status savePng(const Image& image, const std::filesystem::path& path) {
  if (image.empty()) return Status(Status::Code::BadArgument, "leeres Bild");
  return savePng(asQImage(image), path);
}

Status savePng(const QImage& image, const std::filesystem::path& path) {
  if (path.empty()) return Status(Status::Code::BadArgument, "kein Dateiname für das Bild");
  if (image.isNull()) return Status(Status::Code::BadArgument, "leeres Bild");
  // The picture replaces a file by renaming a new one over it: a device or
  // a pipe under that name would be replaced too, and for root that could
  // be /dev/null. Only a regular file or a new name is a target.
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    return Status(Status::Code::BadArgument, path.string() + ": keine gewöhnliche Datei, das Bild wird nicht geschrieben");
  }
  QSaveFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::WriteOnly)) {
    return Status(Status::Code::WriteFailed, path.string() + ": " + file.errorString().toStdString());
  }
  if (!image.save(&file, "PNG")) {
    file.cancelWriting();
    return Status(Status::Code::WriteFailed, path.string() + ": PNG nicht schreibbar");
  }
  if (!file.commit()) return Status(Status::Code::WriteFailed, path.string() + ": " + file.errorString().toStdString());
  return {};
}

}  // namespace render
