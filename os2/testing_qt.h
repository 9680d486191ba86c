#pragma once
// For tests that type into or inspect the widgets behind windows.

#include "os2/types.h"

class QWidget;

namespace os2::testing {

// The widget of a window of this thread, or nullptr.
QWidget* widgetOf(HWND window);

}  // namespace os2::testing
