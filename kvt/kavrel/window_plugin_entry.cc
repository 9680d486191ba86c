// The window module's only export, found by name when the decoder program
// loads it.

#include "kvt/kavrel/picture_writer.h"
#include "kvt/kavrel/window_main.h"
#include "kvt/kavrel/window_plugin.h"

extern "C" __attribute__((visibility("default"))) const kvt::WindowPlugin* kavrelWindowPlugin() {
  static const kvt::WindowPlugin plugin{&kvt::runWithWindow, &kvt::pictureWriter};
  return &plugin;
}
