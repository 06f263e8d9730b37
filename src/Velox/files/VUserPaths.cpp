/*
 * Builds the paths of the settings, records and screenshots, either in the working directory or
 * under the user's folders. VChooseUserFolders or VSetUserFolders sets the two globals below, and
 * paths are worked out from them at each call, so the choice has to be made before the first path
 * is asked for. The folder functions only build strings, while the path functions also create the
 * folder, and VConfigFilePath and VUserCopyOf may put a copy of the game's own file there. An
 * empty folder string means the working directory; other folder strings end in '/', so a name can
 * be appended directly.
 */
#include "Velox/files/VUserPaths.h"

#include "Velox/core/VTrace.h"
#include "Velox/files/VFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CVUserFolders g_folders = CVUserFolders::BesideGame;
// Names the folder under the XDG bases and also starts the screenshot names, so it is used even
// when files stay beside the game.
std::string g_name = "velox";

// stat follows links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// An environment variable that names an absolute path, or empty.
std::string AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    // An empty value is refused by the same test, since its first character is the terminating
    // zero.
    if (!value || value[0] != '/')
        return {};
    return value;
}

std::string WithSlash(std::string folder) {
    // An empty string stays empty: a slash added to it would turn "not set" into the root folder.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string HomeFolder() {
    std::string home = AbsoluteVariable("HOME");
    if (home.empty()) {
        // Without a usable HOME the password database is asked, and /tmp is the last resort, so
        // the result is an absolute path in each case.
        if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && user->pw_dir[0] == '/')
            home = user->pw_dir;
        else
            home = "/tmp";
    }
    return WithSlash(home);
}

// $VARIABLE if absolute, otherwise ~/<fallback>.
std::string BaseFolder(const char* variable, const char* fallback) {
    std::string base = AbsoluteVariable(variable);
    // The fallback must bring its own closing slash, as only the variable's value passes through
    // WithSlash.
    return base.empty() ? HomeFolder() + fallback : WithSlash(base);
}

// Makes `folder` and its parents; traces and fails when it cannot.
bool MakeFolders(const std::string& folder) {
    if (folder.empty() || IsFolder(folder))
        return true;
    // The search starts at 1 because a part cut at the leading slash would be empty and mkdir
    // would fail. For "/a/b/" the loop makes "/a" and "/a/b", and the mkdir after it then finds
    // the folder there.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            VTrace("can't create folder %s: %s\n", part.c_str(), std::strerror(errno));
            return false;
        }
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        VTrace("can't create folder %s: %s\n", folder.c_str(), std::strerror(errno));
        return false;
    }
    // EEXIST is also reported when a plain file has the name, so the result is checked once more.
    return IsFolder(folder);
}

// The pictures folder of xdg-user-dirs: the line XDG_PICTURES_DIR="$HOME/..."
// or XDG_PICTURES_DIR="/..." of user-dirs.dirs. A line naming the home folder
// itself means "no pictures folder".
std::string UserDirsPictures() {
    std::ifstream file(BaseFolder("XDG_CONFIG_HOME", ".config/") + "user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        constexpr std::string_view key = "XDG_PICTURES_DIR=\"";
        if (!line.starts_with(key))
            continue;
        std::size_t end = line.find('"', key.size());
        if (end == std::string::npos)
            return {};
        std::string value = line.substr(key.size(), end - key.size());
        std::string path;
        // Six is the length of "$HOME/": with the home folder "/home/u/", "$HOME/Pics" gives
        // "/home/u/Pics/". A value of another form leaves the path empty.
        if (value.starts_with("$HOME/"))
            path = HomeFolder() + value.substr(6);
        else if (value.starts_with("/"))
            path = value;
        path = WithSlash(path);
        return path == HomeFolder() ? std::string() : path;
    }
    return {};
}

std::string InFolder(const std::string& folder, std::string_view name) {
    MakeFolders(folder);
    return folder + std::string(name);
}

// Copies the game's file `game_path` (loose or in the archives) to `path`.
bool CopyGameFile(std::string_view game_path, const std::string& path) {
    CVFile file(game_path);
    if (Failed(file.load()))
        return false;
    if (Failed(VWriteFileAtomically(path, file.data(), static_cast<std::size_t>(file.size()))))
        return false;
    VTrace("%s copied to %s\n", std::string(game_path).c_str(), path.c_str());
    return true;
}

} // namespace

void VChooseUserFolders(std::string_view name, bool installed) {
    bool writable = access(".", W_OK) == 0;
    g_name = name;
    g_folders = installed || !writable ? CVUserFolders::Xdg : CVUserFolders::BesideGame;
}

void VTraceUserFolders() {
    if (g_folders == CVUserFolders::Xdg)
        VTrace("user files: settings in %s, records in %s\n", VUserConfigFolder().c_str(),
               VUserDataFolder().c_str());
    else
        VTrace("user files: beside the game\n");
}

void VSetUserFolders(CVUserFolders folders, std::string_view name) {
    g_folders = folders;
    g_name = name;
}

CVUserFolders VUserFolders() {
    return g_folders;
}

std::string VUserConfigFolder() {
    if (g_folders == CVUserFolders::BesideGame)
        return {};
    return BaseFolder("XDG_CONFIG_HOME", ".config/") + g_name + '/';
}

std::string VUserDataFolder() {
    if (g_folders == CVUserFolders::BesideGame)
        return {};
    return BaseFolder("XDG_DATA_HOME", ".local/share/") + g_name + '/';
}

std::string VScreenshotFolder() {
    if (std::string pictures = WithSlash(AbsoluteVariable("XDG_PICTURES_DIR")); !pictures.empty())
        return pictures;
    if (std::string pictures = UserDirsPictures(); !pictures.empty())
        return pictures;
    // Only this guessed folder has to exist already; a configured one is returned as it is, and
    // VScreenshotPath makes it.
    if (std::string pictures = HomeFolder() + "Pictures/"; IsFolder(pictures))
        return pictures;
    return VUserDataFolder();
}

std::string VUserConfigPath(std::string_view name) {
    return InFolder(VUserConfigFolder(), name);
}

std::string VUserDataPath(std::string_view name) {
    return InFolder(VUserDataFolder(), name);
}

std::string VConfigFilePath() {
    constexpr std::string_view kName = "Velox.cfg";
    std::string path = VUserConfigPath(kName);
    // First start: the settings shipped with the game become the user's.
    if (g_folders == CVUserFolders::Xdg && !IsFile(path))
        CopyGameFile(kName, path);
    return path;
}

std::string VUserCopyOf(std::string_view name, std::string_view game_path) {
    if (g_folders == CVUserFolders::BesideGame)
        return std::string(game_path);
    std::string path = VUserConfigPath(name);
    // An existing copy ends the test before CopyGameFile runs, so the player's edits are not
    // overwritten.
    if (IsFile(path) || CopyGameFile(game_path, path))
        return path;
    return std::string(game_path);
}

std::string VScreenshotPath() {
    std::string folder = VScreenshotFolder();
    if (!MakeFolders(folder)) {
        folder = VUserDataFolder();
        MakeFolders(folder);
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    std::string base = folder + g_name + '-' + stamp;
    std::string path = base + ".png";
    // A second shot within the same second gets "-2", a third "-3"; the bound ends the search at
    // "-999".
    for (int n = 2; IsFile(path) && n < 1000; ++n)
        path = base + '-' + std::to_string(n) + ".png";
    return path;
}
