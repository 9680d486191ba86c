#include "kvt/kavrel/window_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "kvt/install_dirs.h"
#include "kvt/kavrel/window_plugin.h"

namespace kvt {
namespace {

struct Loaded {
  const WindowPlugin* plugin = nullptr;
  std::string failure;  // why it could not be loaded (UTF-8)
};

// Loaded once and kept for the program's life: Qt cannot be unloaded.
const Loaded& windowModule() {
  static Loaded loaded;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string file = (executableDir() / kWindowPluginFile).string();
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = ::dlerror();
      loaded.failure = error != nullptr ? error : file;
      return;
    }
    using Entry = const WindowPlugin* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, kWindowPluginEntry));
    if (entry == nullptr) {
      loaded.failure = file + ": " + kWindowPluginEntry + " fehlt";
      return;
    }
    loaded.plugin = entry();
  });
  return loaded;
}

}  // namespace

bool windowWanted(bool headlessAsked) {
  if (headlessAsked) return false;
  return environmentSet("QT_QPA_PLATFORM") || environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY");
}

int runWithWindowLoaded(int argc, char** argv, int controlFd, KavrelProgram::Options options, SessionLog& log) {
  const Loaded& module = windowModule();
  if (module.plugin == nullptr) {
    std::fprintf(stderr, "kavrel: Fensterteil nicht ladbar, weiter ohne Fenster: %s\n", module.failure.c_str());
    return kNoWindow;
  }
  return module.plugin->runWithWindow(argc, argv, controlFd, std::move(options), log);
}

KavrelProgram::PictureWriter loadedPictureWriter(render::PictureShape shape) {
  return [shape, writer = KavrelProgram::PictureWriter()](const cept::Screen& screen,
                                                   const std::filesystem::path& path) mutable
         -> std::optional<std::string> {
    if (!writer) {
      const Loaded& module = windowModule();
      if (module.plugin == nullptr) return "Bildteil des Decoder-Programms nicht ladbar: " + module.failure;
      writer = module.plugin->pictureWriter(shape);
    }
    return writer(screen, path);
  };
}

}  // namespace kvt
