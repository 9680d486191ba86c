#pragma once
// Pictures as PNG files, through Qt's image writer. A file is replaced
// whole or not at all; a target that is there must be a regular file.

#include <QImage>

#include <filesystem>

#include "render/image.h"
#include "render/status.h"

namespace render {

// A QImage that shares the picture's pixels; valid while `image` is
// unchanged.
QImage asQImage(const Image& image);

Status savePng(const Image& image, const std::filesystem::path& path);
Status savePng(const QImage& image, const std::filesystem::path& path);

}  // namespace render
