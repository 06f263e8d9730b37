// The configuration file "Velox.cfg": one "Key value" per line, keys read in
// any case, written in a fixed order with blank lines between the groups.
// The file is written to a temporary file and renamed into place.
#pragma once

#include "Velox/core/VStatus.h"

#include <string>
#include <string_view>

enum class CVConfigRead {
    Full,     // every key; sets the interface scale
    Launcher, // the launcher's read: no interface scale, no Sharpen
};

enum class CVConfigWrite {
    Full,      // every line
    NoSharpen, // the launcher's options dialog leaves the Sharpen line out
};

// Applies every recognised line of the file to g_settings. A missing file is a
// failure and leaves the settings untouched.
Status ReadConfig(std::string_view path, CVConfigRead mode = CVConfigRead::Full);
// Parses a configuration text already in memory.
void VParseConfig(const void* data, std::size_t size, CVConfigRead mode = CVConfigRead::Full);
// Writes g_settings; a file that cannot be written is traced and the failure
// returned (the settings stay as they are in memory).
Status WriteConfig(std::string_view path, CVConfigWrite mode = CVConfigWrite::Full);
// The text WriteConfig writes.
std::string VConfigText(CVConfigWrite mode = CVConfigWrite::Full);
