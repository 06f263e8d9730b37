// Process-level services of the operating system: the single-instance guard,
// the game directory, the error message box and opening the shortcut file.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Holds a name for the user while alive: a second process of the same user
// asking for the same name gets acquired() == false; other users are not
// concerned. The name is a lock on the file `name` in $XDG_RUNTIME_DIR, or,
// without that folder, the abstract Unix socket "<name>.<user id>". It is
// freed when the process ends, even when it is killed.
class CVInstanceGuard {
public:
    explicit CVInstanceGuard(const char* name);
    ~CVInstanceGuard();
    CVInstanceGuard(const CVInstanceGuard&) = delete;
    CVInstanceGuard& operator=(const CVInstanceGuard&) = delete;
    bool acquired() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Makes the game directory the working directory, so the game finds its data
// whatever folder it was started from: the folder of the running executable when
// its shortcut file "play.url" is there, otherwise the first of `installed_data`
// (folders relative to it) that holds the shortcut file (an installed game:
// "../share/<name>" from "<prefix>/bin", or "../share/games/<name>" from
// "/usr/games" in the layout of Debian's games). Then chooses where the files
// the game writes go (VUserPaths.h, `name` is the folder name in the user's
// folders). False when it cannot enter the folder.
bool VEnterGameDirectory(std::string_view name,
                         std::initializer_list<std::string_view> installed_data);

// Shows a modal error box and writes "caption: text" to standard error; returns
// when the user dismissed the box (or at once when no display can show it).
void VShowErrorBox(const char* caption, const char* text);

// Reads the web address of a shortcut file: the "URL=" line of an Internet
// shortcut, or the first line of a plain text file. Only http, https and file
// addresses are returned; anything else gives an empty string.
std::string VShortcutAddress(const char* path);

// Opens the shortcut's address with the desktop's handler. The address is
// handed to the desktop as a URL, never run as a command. Failures are ignored.
// VELOX_OPEN_URL=0 in the environment traces the address without opening it.
void VOpenShortcut(const char* path);
