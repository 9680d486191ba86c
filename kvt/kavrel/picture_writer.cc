#include "kvt/kavrel/picture_writer.h"

#include <memory>

#include "render/gui_application.h"
#include "render/page_pictures.h"

namespace kvt {

DecoderProgram::PictureWriter pictureWriter() {
  auto pictures = std::make_shared<std::unique_ptr<render::PagePictures>>();
  return [pictures](const cept::Screen& screen, const std::filesystem::path& path) -> std::optional<std::string> {
    if (!*pictures) {
      render::ensureGuiApplication();
      *pictures = std::make_unique<render::PagePictures>();
    }
    const render::Status status = (*pictures)->save(screen, path);
    if (!status.ok()) return status.message();
    return std::nullopt;
  };
}

}  // namespace kvt
