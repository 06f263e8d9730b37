/*
 * Turns a game path with backslashes and loose letter case into the spelling found on disk.
 * VResolvePath first tries the path as given, with forward slashes, and only when that does not
 * exist walks it component by component, scanning a folder for each name that is missing in its
 * given case. Nothing is cached, so each call asks the disk again.
 */
#include "Velox/VPath.h"

#include "Velox/VText.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

// The entry of `folder` that equals `name` ignoring case, or empty when none does.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
    // An empty folder is the start of a relative path, so the current directory is scanned.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string wanted = VLower(name), found;
    while (dirent* entry = readdir(dir)) {
        if (VLower(entry->d_name) == wanted) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

} // namespace

std::string VResolvePath(std::string_view game_path) {
    std::string converted(game_path);
    for (char& c : converted)
        if (c == '\\')
            c = '/';
    if (converted.empty() || Exists(converted))
        return converted;

    std::string resolved;
    std::size_t start = 0;
    if (converted[0] == '/') {
        resolved = "/";
        start = 1;
    }
    bool lost = false; // once a folder is missing, the rest is kept as given
    // After a trailing slash, start equals the size: substr still yields an empty component, and
    // the next start lies past the size and ends the loop.
    while (start <= converted.size()) {
        std::size_t end = converted.find('/', start);
        if (end == std::string::npos)
            end = converted.size();
        std::string component = converted.substr(start, end - start);
        start = end + 1;
        if (component.empty())
            continue;
        std::string folder = resolved;
        if (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        std::string candidate = resolved.empty() || resolved == "/" ? resolved + component
                                                                    : resolved + "/" + component;
        // With "velox/sounds" on disk, "Velox\Sounds" resolves first to "velox", then to
        // "velox/sounds".
        if (!lost && component != "." && component != ".." && !Exists(candidate)) {
            std::string match = FindIgnoringCase(resolved == "/" ? "/" : folder, component);
            if (!match.empty())
                candidate = resolved.empty() || resolved == "/" ? resolved + match
                                                                : resolved + "/" + match;
            else
                lost = true;
        }
        resolved = candidate;
    }
    return resolved;
}
