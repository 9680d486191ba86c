#pragma once
// List boxes that serve as a log.

#include "os2/types.h"

namespace os2 {

// The list box follows its newest line unless the person has scrolled away
// from the end, and a line too long for it shows whole in a tooltip. The
// window's thread only.
BOOL setListBoxLog(HWND list);

}  // namespace os2
