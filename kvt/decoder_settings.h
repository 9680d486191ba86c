#pragma once
// What the decoder takes from the user's settings: the drive map for OS/2
// paths and the dial entries. Messages are UTF-8.

#include <filesystem>
#include <optional>
#include <string>

#include "settings/dial_entry.h"
#include "settings/status.h"

namespace kvt {

// The directory drive `letter` stands for, nullopt for the default. On a
// store that cannot be read, *error is set.
std::optional<std::filesystem::path> driveDirectory(char letter, settings::Status* error);

// Dial entry `number` (entry 1 is the built-in service unless the settings
// say otherwise); nullopt when it does not exist or cannot be read (then
// *error is set).
std::optional<settings::DialEntry> dialEntry(unsigned number, settings::Status* error);

// Whether the decoder program the library starts shows its window (the
// setting decoder.window, on unless it says off). On a store that cannot be
// read, *error is set and the answer is yes, as without the setting.
bool decoderWindowWanted(settings::Status* error);

// How an entry is shown in messages and the decoder's status.
std::string describe(const settings::DialEntry& entry);

}  // namespace kvt
