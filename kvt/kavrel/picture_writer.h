#pragma once
// Page pictures for the library's request, in a decoder program with or
// without a window. Without one, the fonts' offscreen GUI application is
// created on the first request, so a decoder that is never asked for a
// picture never starts Qt.

#include "kvt/kavrel/kavrel_program.h"

namespace kvt {

// Pictures at one logical pixel per pixel (480 × 240), as the library
// promises.
KavrelProgram::PictureWriter pictureWriter();

}  // namespace kvt
