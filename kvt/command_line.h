#pragma once
// The command of an "exec:" dial entry, split into the program and its
// arguments. No shell is involved: blanks separate, double quotes keep blanks
// inside an argument, and nothing else is interpreted.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt {

// nullopt with a reason when a quote is left open or nothing is given.
std::optional<std::vector<std::string>> splitCommandLine(std::string_view command, std::string* reason = nullptr);

}  // namespace kvt
