#pragma once
// The main window's menu.

#include "os2/resources.h"

namespace uebpm::res {

extern const os2::MenuResource kMainMenu;

}  // namespace uebpm::res
