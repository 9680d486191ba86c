#include "kvt/kavrel/picture_writer.h"

#include <memory>

#include "render/gui_application.h"
#include "render/page_pictures.h"

namespace kvt {

namespace {

// Made on the first picture; the fonts go before the application object.
struct Pictures {
  std::unique_ptr<render::OffscreenGui> gui;
  std::unique_ptr<render::PagePictures> pictures;
};

}  // namespace

KavrelProgram::PictureWriter pictureWriter(render::PictureShape shape) {
  auto state = std::make_shared<Pictures>();
  return [state, shape](const cept::Screen& screen, const std::filesystem::path& path) -> std::optional<std::string> {
    if (!state->pictures) {
      state->gui = std::make_unique<render::OffscreenGui>();
      state->pictures = std::make_unique<render::PagePictures>();
    }
    const render::Status status = state->pictures->save(screen, path, {}, shape);
    if (!status.ok()) return status.message();
    return std::nullopt;
  };
}

}  // namespace kvt
