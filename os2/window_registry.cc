#include "os2/window_registry.h"

#include "os2/message_queue_impl.h"

namespace os2::detail {

namespace {
const char* const kHandleProperty = "os2.hwnd";
}

WindowRegistry& WindowRegistry::instance() {
  static WindowRegistry registry;
  return registry;
}

HWND WindowRegistry::add(std::shared_ptr<Window> window) {
  std::lock_guard lock(mutex_);
  const HWND handle = nextHandle_++;
  window->handle = handle;
  windows_.emplace(handle, std::move(window));
  return handle;
}

std::shared_ptr<Window> WindowRegistry::find(HWND handle) const {
  std::lock_guard lock(mutex_);
  const auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : it->second;
}

void WindowRegistry::remove(HWND handle) {
  std::lock_guard lock(mutex_);
  windows_.erase(handle);
}

void WindowRegistry::registerClass(const std::string& name, WindowClass windowClass) {
  std::lock_guard lock(mutex_);
  classes_[name] = windowClass;
}

std::optional<WindowClass> WindowRegistry::findClass(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto it = classes_.find(name);
  if (it == classes_.end()) return std::nullopt;
  return it->second;
}

QWidget* widgetOf(HWND handle) {
  const auto window = WindowRegistry::instance().find(handle);
  return window ? window->widget.data() : nullptr;
}

MRESULT callWindowProc(HWND handle, ULONG message, MPARAM mp1, MPARAM mp2) {
  const auto window = WindowRegistry::instance().find(handle);
  if (!window || !window->proc) return nullptr;
  const MessageQueue::Nesting nesting(*window->queue);
  return window->proc(handle, message, mp1, mp2);
}

HWND windowOfWidget(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    const QVariant handle = widget->property(kHandleProperty);
    if (handle.isValid()) return handle.value<HWND>();
  }
  return 0;
}

void tagWidget(QWidget* widget, HWND handle) { widget->setProperty(kHandleProperty, QVariant::fromValue(handle)); }

}  // namespace os2::detail
