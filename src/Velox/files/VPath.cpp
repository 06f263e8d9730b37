#include "Velox/files/VPath.h"

#include "Velox/core/VText.h"

#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>

namespace {

// Folder listings by lower-case name, kept while the folder's modification time
// (nanoseconds) and inode stay the same: adding, removing or renaming an entry
// changes the time, so the cache never hides a new file.
struct Listing {
    struct timespec mtime {};
    ino_t inode = 0;
    std::unordered_map<std::string, std::string> by_lower; // first entry of each name wins
};

std::mutex g_cache_mutex; // the music thread resolves paths too
std::unordered_map<std::string, Listing> g_listings;

// The entry of `folder` that equals `name` ignoring case, or empty when none does.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
    const std::string path = folder.empty() ? "." : folder;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    std::lock_guard lock(g_cache_mutex);
    Listing& listing = g_listings[path];
    if (listing.inode != info.st_ino || listing.mtime.tv_sec != info.st_mtim.tv_sec ||
        listing.mtime.tv_nsec != info.st_mtim.tv_nsec) {
        listing.by_lower.clear();
        listing.inode = info.st_ino;
        listing.mtime = info.st_mtim;
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir))
                listing.by_lower.emplace(VLower(entry->d_name), entry->d_name);
            closedir(dir);
        }
    }
    auto it = listing.by_lower.find(VLower(name));
    return it == listing.by_lower.end() ? std::string() : it->second;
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
        resolved.push_back('/');
        start = 1;
    }
    bool lost = false; // once a folder is missing, the rest is kept as given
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
        std::string candidate =
            resolved.empty() || resolved == "/" ? resolved + component : resolved + "/" + component;
        if (!lost && component != "." && component != ".." && !Exists(candidate)) {
            std::string match = FindIgnoringCase(resolved == "/" ? "/" : folder, component);
            if (!match.empty())
                candidate =
                    resolved.empty() || resolved == "/" ? resolved + match : resolved + "/" + match;
            else
                lost = true;
        }
        resolved = candidate;
    }
    return resolved;
}
