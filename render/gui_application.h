#pragma once
// Fonts need a Qt GUI application object. Programs without a window (the
// decoder program without a display, picture tools) get one that draws
// offscreen and never touches a display.

#include <memory>

class QGuiApplication;

namespace render {

// An offscreen QGuiApplication while this object lives, unless the program
// already has a Qt application object (then it does nothing). Create and
// destroy it in the main thread; what uses the fonts must be gone first.
class OffscreenGui {
 public:
  OffscreenGui();
  ~OffscreenGui();
  OffscreenGui(const OffscreenGui&) = delete;
  OffscreenGui& operator=(const OffscreenGui&) = delete;

 private:
  // Qt keeps these and takes out the options it has read, so every
  // application object gets its own.
  int argc_ = 3;
  char name_[8] = "kvtdemo";
  char option_[10] = "-platform";
  char platform_[10] = "offscreen";
  char* argv_[4] = {name_, option_, platform_, nullptr};
  std::unique_ptr<QGuiApplication> application_;
};

// Qt's own texts (dialog buttons, the file dialog) in German, as everything
// else the programs show; installed into the running application once. Where
// the translations are not installed, they stay English.
void useGermanQtTexts();

// Drops Qt's notes about what a headless platform lacks (no runtime
// directory, no window manager hints); every other message goes on as
// before. OffscreenGui does this itself.
void quietPlatformNotes();

}  // namespace render
