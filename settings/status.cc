#include "settings/status.h"

#include "cp850/cp850.h"

namespace settings {

Status failure(StatusCode code, const std::string& cp850Text) { return Status(code, cp850::toUtf8(cp850Text)); }

}  // namespace settings
