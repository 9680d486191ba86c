#pragma once
// Page pictures for the library's request, in a decoder program with or
// without a window. Without one, the fonts' offscreen GUI application is
// created on the first request, so a decoder that is never asked for a
// picture never starts Qt.

#include "kvt/kavrel/kavrel_program.h"
#include "render/picture_shape.h"

namespace kvt {

// Pictures in the screen's 4:3 shape (480 × 360), or the page's grid at one
// logical pixel per pixel (480 × 240), as the library promises.
KavrelProgram::PictureWriter pictureWriter(render::PictureShape shape = render::PictureShape::Screen);

}  // namespace kvt
