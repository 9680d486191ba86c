#pragma once
// A settings file or folder that someone else may change is not to be
// trusted: its dial entries run commands as the user. Trusted is what
// belongs to the user or to root and only its owner may write.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "settings/status.h"

namespace settings {

// Status::Code::UnsafeFile naming the file and what is wrong; ok for a
// trusted file or folder and for one that is not there.
Status checkTrusted(const std::filesystem::path& path);

enum class StickyFolder { Untrusted, Trusted };

// The rule itself, for files other programs check: why a file or folder
// with this status is not to be trusted (UTF-8), nothing when it is. A
// sticky folder that others may write can be allowed, since nobody but the
// owner may then replace a file in it.
std::optional<std::string> distrustReason(const struct stat& info, StickyFolder sticky);

}  // namespace settings
