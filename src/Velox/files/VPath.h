// Game paths to disk paths.
//
// Data names game paths with backslashes and in any case, such as
// "Velox\Objects\Fighter1.adf". VResolvePath converts the separators and matches each
// component case-insensitively in its folder, an exact match first, so data
// keeps readable names on a case-sensitive file system. Components that do not
// exist are kept as given, so a file about to be written gets its name as asked
// and a missing file fails to open as usual.
#pragma once

#include <string>
#include <string_view>

std::string VResolvePath(std::string_view game_path);
