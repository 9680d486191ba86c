#pragma once
// The decoder program's window part (Qt) is a module of its own beside the
// program, loaded only when a window or a page picture is wanted: without
// one the decoder starts with none of Qt's libraries.

#include "kvt/kavrel/kavrel_program.h"
#include "kvt/kavrel/session_log.h"
#include "render/picture_shape.h"

#include <cstdlib>

namespace kvt {

// Whether the environment gives `name` a value (a display, a platform).
inline bool environmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// What the module offers; it is built with the program, from the same
// sources, so the two agree on every type named here.
struct WindowPlugin {
  int (*runWithWindow)(int argc, char** argv, int controlFd, KavrelProgram::Options options, SessionLog& log);
  KavrelProgram::PictureWriter (*pictureWriter)(render::PictureShape shape);
};

// The module's file name, in the decoder program's folder.
inline constexpr const char* kWindowPluginFile = "kavrel-window.so";
// The one symbol the module exports: returns its WindowPlugin.
inline constexpr const char* kWindowPluginEntry = "kavrelWindowPlugin";

}  // namespace kvt
