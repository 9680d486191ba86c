#pragma once
// What every program says the same way: a usage error on standard error with
// exit code 2, the help and the version line on standard output.

#include <optional>
#include <string_view>

#include "options/option_table.h"

namespace options {

inline constexpr int kUsageExit = 2;

// "NAME: MESSAGE" and where the help is, on standard error; returns kUsageExit.
int usageError(std::string_view program, std::string_view message);

// The exit code when the arguments ask for the help or the version or are
// wrong, after saying so; nullopt when the program is to run.
std::optional<int> answer(const Program& program, const Arguments& arguments);

}  // namespace options
