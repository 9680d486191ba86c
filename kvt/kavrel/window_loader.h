#pragma once
// The decoder program's side of its window module: whether a window is
// wanted, and the window and page pictures through the module, loaded on
// first use.

#include "kvt/kavrel/kavrel_program.h"
#include "kvt/kavrel/session_log.h"
#include "render/picture_shape.h"

namespace kvt {

// A window is shown unless --headless was given or nothing can show it: no
// Qt platform chosen and neither an X nor a Wayland display.
bool windowWanted(bool headlessAsked);

// runWithWindowLoaded's answer when the module cannot be loaded (the reason
// went to standard error): the caller goes on without a window.
inline constexpr int kNoWindow = -1;

// Runs the decoder's work with its window until the library closes the
// decoder or the person closes the window.
int runWithWindowLoaded(int argc, char** argv, int controlFd, KavrelProgram::Options options, SessionLog& log);

// Writes page pictures through the module, loaded at the first picture.
KavrelProgram::PictureWriter loadedPictureWriter(render::PictureShape shape);

}  // namespace kvt
