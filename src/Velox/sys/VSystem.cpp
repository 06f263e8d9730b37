#include "Velox/sys/VSystem.h"

#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VUserPaths.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The guard is an abstract Unix socket: binding a taken name fails with
// EADDRINUSE, and the kernel frees the name when the process dies.
CVInstanceGuard::CVInstanceGuard(const char* name) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::size_t length = std::min(std::strlen(name), sizeof address.sun_path - 2);
    std::memcpy(address.sun_path + 1, name, length); // sun_path[0] == 0: abstract name
    socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        close(fd);
        return;
    }
    fd_ = fd;
}

CVInstanceGuard::~CVInstanceGuard() {
    if (fd_ >= 0)
        close(fd_);
}

bool VEnterGameDirectory(std::string_view name, std::string_view installed_data) {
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
    std::string data = folder + std::string(installed_data);
    if (access((folder + "play.url").c_str(), F_OK) != 0 &&
        access((data + "/play.url").c_str(), F_OK) == 0) {
        folder = data;
        installed = true;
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
