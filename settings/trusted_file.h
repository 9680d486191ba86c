#pragma once
// A settings file or folder that someone else may change is not to be
// trusted: its dial entries run commands as the user. Trusted is what
// belongs to the user or to root and only its owner may write.

#include <filesystem>

#include "settings/status.h"

namespace settings {

// Status::Code::UnsafeFile naming the file and what is wrong; ok for a
// trusted file or folder and for one that is not there.
Status checkTrusted(const std::filesystem::path& path);

}  // namespace settings
