#pragma once
// Fonts need a Qt GUI application object. Programs without a window (the
// decoder program without a display, picture tools) get one that draws
// offscreen and never touches a display.

namespace render {

// Creates an offscreen QGuiApplication unless the program already has a
// Qt application object. Call from the main thread.
void ensureGuiApplication();

// Drops Qt's notes about what a headless platform lacks (no runtime
// directory, no window manager hints); every other message goes on as
// before. ensureGuiApplication does this itself.
void quietPlatformNotes();

}  // namespace render
