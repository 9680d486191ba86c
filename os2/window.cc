#include "os2/window.h"

#include <QPalette>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "os2/client_widget.h"
#include "os2/controls.h"
#include "os2/geometry.h"
#include "os2/message_queue.h"
#include "os2/message_queue_impl.h"
#include "os2/messages.h"
#include "os2/pres_params.h"
#include "os2/qt_text.h"
#include "os2/styles.h"
#include "os2/window_registry.h"
#include "os2/window_tree.h"

using os2::detail::Window;
using os2::detail::WindowRegistry;

namespace {

// The window if it exists and belongs to the calling thread.
std::shared_ptr<Window> ownWindow(HWND handle) {
  auto window = WindowRegistry::instance().find(handle);
  if (!window || !window->queue->ownedByCurrentThread() || !window->widget) return nullptr;
  return window;
}

}  // namespace

namespace os2::detail {

HWND createWindow(const WindowRequest& request) {
  auto queue = currentQueue();
  if (!queue || !request.className) return 0;

  QWidget* parentWidget = nullptr;
  std::shared_ptr<Window> parent;
  if (request.parent != HWND_DESKTOP && request.parent != HWND_OBJECT) {
    parent = ownWindow(request.parent);
    if (!parent) return 0;
    parentWidget = request.parentWidget ? request.parentWidget : parent->widget.data();
  }

  auto window = std::make_shared<Window>();
  window->parent = request.parent;
  window->owner = request.owner;
  window->id = request.id;
  window->style = request.style;
  window->queue = queue;
  const std::string className(request.className);
  const auto registered = WindowRegistry::instance().findClass(className);
  const HWND handle = WindowRegistry::instance().add(window);

  QWidget* widget = nullptr;
  if (registered) {
    widget = new ClientWidget(handle, parentWidget);
    window->proc = registered->proc;
  } else if (const auto control =
                 createBuiltInControl(className, ControlRequest{handle, request.owner, request.id, request.style}, parentWidget)) {
    widget = control->widget;
    window->proc = control->proc;
  } else {
    WindowRegistry::instance().remove(handle);
    return 0;
  }
  tagWidget(widget, handle);
  window->widget = widget;
  if (parent) parent->children.push_back(handle);

  if (request.text && *request.text) setWidgetText(*widget, fromCp850(request.text));
  if (request.font) widget->setFont(*request.font);
  if (request.cx > 0 || request.cy > 0) {
    widget->setGeometry(toQtRect(referenceHeight(*widget), request.x, request.y, request.cx, request.cy));
  }
  if (request.beforeCreate) request.beforeCreate(handle, *widget);

  if (callWindowProc(handle, WM_CREATE, request.controlData, nullptr) != nullptr) {
    WinDestroyWindow(handle);
    return 0;
  }
  if (auto created = ownWindow(handle)) created->widget->setVisible((request.style & WS_VISIBLE) != 0);
  return handle;
}

std::vector<HWND> childrenOf(HWND handle) {
  const auto window = ownWindow(handle);
  return window ? window->children : std::vector<HWND>{};
}

}  // namespace os2::detail

BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP windowProc, ULONG classStyle, ULONG /*windowWords*/) {
  if (hab == 0 || !className || !windowProc || className[0] == '#') return FALSE;
  WindowRegistry::instance().registerClass(className, {windowProc, classStyle});
  return TRUE;
}

HWND WinCreateWindow(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy,
                     HWND owner, HWND /*insertBehind*/, ULONG id, PVOID controlData, PVOID /*presParams*/) {
  os2::detail::WindowRequest request;
  request.parent = parent;
  request.owner = owner;
  request.className = className;
  request.text = text;
  request.style = style;
  request.x = x;
  request.y = y;
  request.cx = cx;
  request.cy = cy;
  request.id = id;
  request.controlData = controlData;
  return os2::detail::createWindow(request);
}

BOOL WinDestroyWindow(HWND handle) {
  const auto window = ownWindow(handle);
  if (!window || window->destroying) return FALSE;
  window->destroying = true;
  os2::detail::callWindowProc(handle, WM_DESTROY, nullptr, nullptr);
  const std::vector<HWND> children = window->children;
  for (const HWND child : children) WinDestroyWindow(child);
  if (const auto parent = WindowRegistry::instance().find(window->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
  }
  WindowRegistry::instance().remove(handle);
  delete window->widget.data();
  return TRUE;
}

MRESULT WinDefWindowProc(HWND window, ULONG message, MPARAM /*mp1*/, MPARAM /*mp2*/) {
  if (message == WM_CLOSE) WinPostMsg(window, WM_QUIT, nullptr, nullptr);
  return nullptr;
}

BOOL WinSetWindowPos(HWND handle, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags) {
  const auto window = ownWindow(handle);
  if (!window) return FALSE;
  QWidget& widget = *window->widget;
  const int reference = os2::detail::referenceHeight(widget);
  SWP position = os2::detail::toPlatformPosition(reference, widget.geometry());
  if (flags & SWP_SIZE) {
    position.cx = std::max<LONG>(cx, 0);
    position.cy = std::max<LONG>(cy, 0);
  }
  if (flags & SWP_MOVE) {
    position.x = x;
    position.y = y;
  }
  if (flags & (SWP_SIZE | SWP_MOVE)) {
    widget.setGeometry(os2::detail::toQtRect(reference, position.x, position.y, position.cx, position.cy));
  }
  if (flags & SWP_ZORDER) {
    if (insertBehind == HWND_TOP) widget.raise();
    if (insertBehind == HWND_BOTTOM) widget.lower();
  }
  if (flags & SWP_SHOW) widget.show();
  if (flags & SWP_HIDE) widget.hide();
  return TRUE;
}

BOOL WinQueryWindowPos(HWND handle, PSWP position) {
  const auto window = ownWindow(handle);
  if (!window || !position) return FALSE;
  const QWidget& widget = *window->widget;
  *position = os2::detail::toPlatformPosition(os2::detail::referenceHeight(widget), widget.geometry());
  position->fl = widget.isVisible() ? SWP_SHOW : SWP_HIDE;
  position->hwnd = handle;
  position->hwndInsertBehind = 0;
  return TRUE;
}

BOOL WinSetPresParam(HWND handle, ULONG id, ULONG length, PVOID value) {
  const auto window = ownWindow(handle);
  if (!window || !value || length == 0) return FALSE;
  QWidget& widget = *window->widget;
  switch (id) {
    case PP_FONTNAMESIZE: {
      const auto* text = static_cast<const char*>(value);
      const auto font = os2::detail::fontFromNameSize(std::string_view(text, strnlen(text, length)));
      if (!font) return FALSE;
      widget.setFont(*font);
      return TRUE;
    }
    case PP_FOREGROUNDCOLOR:
    case PP_BACKGROUNDCOLOR: {
      if (length < sizeof(ULONG)) return FALSE;
      ULONG rgb = 0;
      std::memcpy(&rgb, value, sizeof rgb);
      QPalette palette = widget.palette();
      const QColor colour = os2::detail::colourFromRgb(rgb);
      if (id == PP_FOREGROUNDCOLOR) {
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::Text, colour);
      } else {
        palette.setColor(QPalette::Window, colour);
        palette.setColor(QPalette::Base, colour);
        widget.setAutoFillBackground(true);
      }
      widget.setPalette(palette);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

BOOL WinInvalidateRect(HWND handle, const RECTL* /*rect*/, BOOL /*includeChildren*/) {
  const auto window = ownWindow(handle);
  if (!window) return FALSE;
  window->widget->update();
  return TRUE;
}

HWND WinWindowFromID(HWND parent, ULONG id) {
  const auto window = ownWindow(parent);
  if (!window) return 0;
  for (const HWND child : window->children) {
    if (const auto found = WindowRegistry::instance().find(child); found && found->id == id) return child;
  }
  return 0;
}

BOOL WinSetWindowText(HWND handle, PCSZ text) {
  const auto window = ownWindow(handle);
  if (!window) return FALSE;
  os2::detail::setWidgetText(*window->widget, os2::detail::fromCp850(text ? text : ""));
  return TRUE;
}

LONG WinQueryWindowText(HWND handle, LONG length, PCHAR buffer) {
  if (!buffer || length <= 0) return 0;
  buffer[0] = '\0';
  const auto window = ownWindow(handle);
  if (!window) return 0;
  // Entry fields accept only what CP850 can hold, so this always converts.
  const auto text = os2::detail::toCp850(os2::detail::widgetText(*window->widget));
  if (!text) return 0;
  const std::size_t copied = std::min<std::size_t>(text->size(), static_cast<std::size_t>(length) - 1);
  std::memcpy(buffer, text->data(), copied);
  buffer[copied] = '\0';
  return static_cast<LONG>(copied);
}
