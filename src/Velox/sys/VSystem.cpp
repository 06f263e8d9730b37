#include "Velox/sys/VSystem.h"

#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VUserPaths.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The user's runtime folder ($XDG_RUNTIME_DIR) when it is usable for the lock:
// an absolute path to a folder of the user's own. Empty otherwise.
std::string RuntimeFolder() {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (!folder || folder[0] != '/')
        return {};
    struct stat info {};
    if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return {};
    return folder;
}

// A lock on the file `name` in the runtime folder: flock fails with
// EWOULDBLOCK while another open file holds it. -1 and `taken` = true when
// another copy holds it; -1 and `taken` = false when the file cannot be used.
int LockRuntimeFile(const std::string& folder, const char* name, bool& taken) {
    taken = false;
    std::string path = folder + "/" + name;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        taken = error == EWOULDBLOCK;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// An abstract Unix socket: binding a taken name fails with EADDRINUSE, and the
// kernel frees the name when the process dies.
int BindAbstractName(const std::string& name) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::size_t length = std::min(name.size(), sizeof address.sun_path - 2);
    std::memcpy(address.sun_path + 1, name.data(), length); // sun_path[0] == 0: abstract name
    socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// One copy per user: the lock file lives in the user's own runtime folder,
// which no other user can write to. Without that folder (a session that has
// none) the abstract name carries the user id; abstract names are shared by the
// whole machine, so another user could take that name first, but never the
// lock file.
CVInstanceGuard::CVInstanceGuard(const char* name) {
    if (std::string folder = RuntimeFolder(); !folder.empty()) {
        bool taken = false;
        fd_ = LockRuntimeFile(folder, name, taken);
        if (fd_ >= 0 || taken)
            return;
        VTrace("can't lock %s/%s: %s\n", folder.c_str(), name, std::strerror(errno));
    }
    fd_ = BindAbstractName(std::string(name) + "." + std::to_string(getuid()));
}

CVInstanceGuard::~CVInstanceGuard() {
    if (fd_ >= 0)
        close(fd_);
}

bool VEnterGameDirectory(std::string_view name,
                         std::initializer_list<std::string_view> installed_data) {
    char* base = SDL_GetBasePath();
    if (!base) {
        VChooseUserFolders(name, false);
        return false;
    }
    // A game directory has its shortcut file beside the executable; an
    // installed game keeps its data in a folder of its own.
    std::string folder = base;
    SDL_free(base);
    bool installed = false;
    if (access((folder + "play.url").c_str(), F_OK) != 0) {
        for (std::string_view candidate : installed_data) {
            std::string data = folder + std::string(candidate);
            if (access((data + "/play.url").c_str(), F_OK) == 0) {
                folder = data;
                installed = true;
                break;
            }
        }
    }
    bool ok = chdir(folder.c_str()) == 0;
    if (!ok)
        VTrace("can't enter the game directory %s\n", folder.c_str());
    VChooseUserFolders(name, installed);
    return ok;
}

// The message goes to standard error as well: a box can fail to appear (no
// display, an X server without the core fonts, no dialog helper under
// Wayland), and the player started from a terminal still reads why.
void VShowErrorBox(const char* caption, const char* text) {
    VTrace("message box \"%s\": %s\n", caption, text);
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) != 0)
        VTrace("message box: %s\n", SDL_GetError());
}

static bool HasSafeScheme(std::string_view address) {
    std::string lower = VLower(address.substr(0, 8));
    return lower.starts_with("http://") || lower.starts_with("https://") ||
           lower.starts_with("file://");
}

std::string VShortcutAddress(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    std::string line, first;
    bool have_first = false;
    while (std::getline(file, line)) {
        std::string_view text = VTrim(line);
        if (text.empty())
            continue;
        if (!have_first) {
            first = text;
            have_first = true;
        }
        if (VLower(text.substr(0, 4)) == "url=") {
            std::string_view address = VTrim(text.substr(4));
            return HasSafeScheme(address) ? std::string(address) : std::string();
        }
    }
    if (have_first && HasSafeScheme(first) && first.find_first_of(" \t") == std::string::npos)
        return first;
    return {};
}

void VOpenShortcut(const char* path) {
    std::string address = VShortcutAddress(path);
    if (address.empty()) {
        VTrace("no address to open in %s\n", path);
        return;
    }
    VTrace("opening %s\n", address.c_str());
    if (const char* open = std::getenv("VELOX_OPEN_URL"); open && std::strcmp(open, "0") == 0)
        return; // test runs: trace only
    SDL_OpenURL(address.c_str());
}
