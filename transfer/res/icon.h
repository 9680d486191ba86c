#pragma once
// The program's icon: a videotex screen on its stand.

#include "os2/resources.h"

namespace uebpm::res {

extern const os2::IconResource kMainIcon;

}  // namespace uebpm::res
