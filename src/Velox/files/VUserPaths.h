// Where the files the game writes are kept.
//
// A game run from a writable folder of its own (the built game directory, a copy
// unpacked anywhere) keeps them beside itself, under their plain names. An
// installed game (its data under <prefix>/share/<name>, not beside the
// executable) or a game whose folder cannot be written keeps them in the
// user's folders, as the XDG base directory rules say:
//
//   settings     $XDG_CONFIG_HOME/<name>/   (default ~/.config/<name>/)
//   records      $XDG_DATA_HOME/<name>/     (default ~/.local/share/<name>/)
//   screenshots  $XDG_PICTURES_DIR (the environment, then user-dirs.dirs), else
//                ~/Pictures when it exists, else the records folder
//
// A variable that is empty or not an absolute path is ignored. Folders are made
// when a path is asked for; one that cannot be made is traced and its path still
// returned, so the write that follows fails and is traced and the game goes on
// with the file unsaved.
//
// Rules: the working directory is the game directory when VChooseUserFolders
// runs (VEnterGameDirectory does both). Until it runs every file stays beside
// the game, as the tools and tests expect.
#pragma once

#include <string>
#include <string_view>

enum class CVUserFolders {
    BesideGame, // the plain names, in the working directory
    Xdg,        // the user's folders
};

// Chooses the folders once at start-up: the user's folders when `installed` or
// when the working directory cannot be written. `name` is the folder name under
// the XDG folders (the game's name).
void VChooseUserFolders(std::string_view name, bool installed);
// Traces the choice ("user files: beside the game" or where the folders are).
void VTraceUserFolders();
// Sets the choice directly (tests).
void VSetUserFolders(CVUserFolders folders, std::string_view name);
CVUserFolders VUserFolders();

// The path of a settings file (`name` such as "Velox.cfg").
std::string VUserConfigPath(std::string_view name);
// The path of a data file the game keeps for the player (`name` such as "records.dat").
std::string VUserDataPath(std::string_view name);

// The settings file "Velox.cfg". In the user's folders, the first call copies
// the settings shipped in the game directory there when the user has none yet.
std::string VConfigFilePath();

// A file of the game the player may edit (`game_path` such as "Velox\\Velox.act"):
// beside the game the game's own path; in the user's folders the copy `name`
// in the settings folder, copied from the game's file (loose or in the
// archives) when the user has none yet. The game's path when no copy can be made.
std::string VUserCopyOf(std::string_view name, std::string_view game_path);

// A free, time-stamped path for a new screenshot ("<name>-YYYY-MM-DD_HH-MM-SS.png",
// "-2", "-3", ... added when taken) in the screenshot folder.
std::string VScreenshotPath();

// The folders themselves, each ending in '/' (empty: the working directory).
// They are not made by these calls.
std::string VUserConfigFolder();
std::string VUserDataFolder();
std::string VScreenshotFolder();
