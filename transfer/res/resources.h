#pragma once
// Everything the program takes from its own resources.

#include "os2/resources.h"

namespace uebpm::res {

const os2::ModuleResources& programResources();

}  // namespace uebpm::res
