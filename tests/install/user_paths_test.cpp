// Where the files the game writes go: beside the game or in the XDG folders,
// the first-start copies, screenshots, and folders that cannot be made.
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VConfig.h"
#include "Velox/files/VUserPaths.h"
#include "engine_state.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A home folder of its own and the game directory as the working directory;
// the environment and the folder choice are put back afterwards.
class UserPaths : public ::testing::Test {
protected:
    static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                                 "XDG_PICTURES_DIR"};

    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
        home_ = root_.path() / "home";
        fs::create_directories(home_);
        setenv("HOME", home_.c_str(), 1);
        VSetUserFolders(CVUserFolders::Xdg, "halcyra");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        VSetUserFolders(CVUserFolders::BesideGame, "velox");
    }

    CVEngineStateScope engine_;
    CVTempDir game_{true}; // the working directory
    CVTempDir root_;
    fs::path home_;
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(UserPaths, XdgVariablesAndTheirDefaults) {
    const std::string abs = (root_.path() / "elsewhere").string();
    struct Case {
        std::optional<std::string> config_home, data_home; // nullopt: unset
        std::string config, data; // relative to the home folder unless absolute
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, ".config/halcyra/Velox.cfg",
         ".local/share/halcyra/records.dat"},
        {"", "", ".config/halcyra/Velox.cfg", ".local/share/halcyra/records.dat"},
        // A relative value is not a valid XDG folder: the default holds.
        {"rel/cfg", "rel/data", ".config/halcyra/Velox.cfg", ".local/share/halcyra/records.dat"},
        {abs, abs + "/d/", abs + "/halcyra/Velox.cfg", abs + "/d/halcyra/records.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config_home.value_or("(unset)"));
        c.config_home ? setenv("XDG_CONFIG_HOME", c.config_home->c_str(), 1)
                      : unsetenv("XDG_CONFIG_HOME");
        c.data_home ? setenv("XDG_DATA_HOME", c.data_home->c_str(), 1) : unsetenv("XDG_DATA_HOME");
        const fs::path config = c.config[0] == '/' ? fs::path(c.config) : home_ / c.config;
        const fs::path data = c.data[0] == '/' ? fs::path(c.data) : home_ / c.data;
        EXPECT_EQ(VUserConfigPath("Velox.cfg"), config.string());
        EXPECT_EQ(VUserDataPath("records.dat"), data.string());
        // The folders are there for the write that follows.
        EXPECT_TRUE(fs::is_directory(config.parent_path()));
        EXPECT_TRUE(fs::is_directory(data.parent_path()));
    }
    EXPECT_FALSE(fs::exists(game_.path() / "rel")); // nothing made in the working directory
}

TEST_F(UserPaths, BesideTheGameThePlainNames) {
    VSetUserFolders(CVUserFolders::BesideGame, "halcyra");
    EXPECT_EQ(VUserConfigPath("Velox.cfg"), "Velox.cfg");
    EXPECT_EQ(VUserDataPath("records.dat"), "records.dat");
    EXPECT_EQ(VConfigFilePath(), "Velox.cfg");
    EXPECT_EQ(VUserCopyOf("Velox.act", "Velox\\Velox.act"), "Velox\\Velox.act");
    EXPECT_FALSE(fs::exists(home_ / ".config"));
}

TEST_F(UserPaths, ChoiceFollowsTheGameDirectory) {
    VChooseUserFolders("halcyra", true);
    EXPECT_EQ(VUserFolders(), CVUserFolders::Xdg);
    VChooseUserFolders("halcyra", false); // the temporary working directory is writable
    EXPECT_EQ(VUserFolders(), CVUserFolders::BesideGame);
}

// The first start copies the shipped settings and keys; later starts keep
// what the player changed.
TEST_F(UserPaths, FirstStartCopiesTheShippedFiles) {
    game_.write("Velox.cfg", "MusicVolume 0.20\n");
    game_.write("Velox/Velox.act", "fire;Fire;Space\n");
    const fs::path config = home_ / ".config/halcyra";

    EXPECT_EQ(VConfigFilePath(), (config / "Velox.cfg").string());
    EXPECT_EQ(Read(config / "Velox.cfg"), "MusicVolume 0.20\n");
    EXPECT_EQ(VUserCopyOf("Velox.act", "Velox\\Velox.act"), (config / "Velox.act").string());
    EXPECT_EQ(Read(config / "Velox.act"), "fire;Fire;Space\n");

    g_settings.music_volume = 0.9f;
    WriteConfig(VConfigFilePath());
    { std::ofstream(config / "Velox.act") << "fire;Fire;LCtrl\n"; }
    EXPECT_EQ(VConfigFilePath(), (config / "Velox.cfg").string());
    EXPECT_NE(Read(config / "Velox.cfg").find("MusicVolume 0.90"), std::string::npos);
    VUserCopyOf("Velox.act", "Velox\\Velox.act");
    EXPECT_EQ(Read(config / "Velox.act"), "fire;Fire;LCtrl\n");
    EXPECT_EQ(Read(game_.path() / "Velox.cfg"), "MusicVolume 0.20\n"); // shipped copy untouched
}

// A settings folder that cannot be made (its parent is a file: root cannot
// write there either): traced, the settings stay unsaved, the game's own keys
// are used.
TEST_F(UserPaths, UnwritableFolderLeavesSettingsUnsaved) {
    game_.write("Velox.cfg", "MusicVolume 0.20\n");
    game_.write("Velox/Velox.act", "fire;Fire;Space\n");
    const fs::path blocked = root_.write("file", "not a folder") / "config";
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);

    CVTraceCapture capture;
    const std::string path = VConfigFilePath();
    EXPECT_EQ(path, (blocked / "halcyra/Velox.cfg").string());
    EXPECT_TRUE(capture.contains("can't create folder"));
    EXPECT_EQ(VUserCopyOf("Velox.act", "Velox\\Velox.act"), "Velox\\Velox.act");
    EXPECT_TRUE(Failed(ReadConfig(path)));
    WriteConfig(path);
    EXPECT_TRUE(capture.contains("Can't write file"));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(UserPaths, ScreenshotFolderChoice) {
    const fs::path data = home_ / ".local/share/halcyra/";
    // Nothing set, no ~/Pictures: the records folder.
    EXPECT_EQ(VScreenshotFolder(), data.string());
    fs::create_directories(home_ / "Pictures");
    EXPECT_EQ(VScreenshotFolder(), (home_ / "Pictures/").string());
    // xdg-user-dirs' file wins over ~/Pictures; naming the home folder itself means none.
    root_.write("home/.config/user-dirs.dirs", "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(VScreenshotFolder(), (home_ / "Bilder/").string());
    root_.write("home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/\"\n");
    EXPECT_EQ(VScreenshotFolder(), (home_ / "Pictures/").string());
    // The environment wins over both.
    setenv("XDG_PICTURES_DIR", (root_.path() / "shots").c_str(), 1);
    EXPECT_EQ(VScreenshotFolder(), (root_.path() / "shots/").string());
}

TEST_F(UserPaths, ScreenshotNamesAreTimeStampedAndFree) {
    setenv("XDG_PICTURES_DIR", (root_.path() / "a/b").c_str(), 1);
    const fs::path first = VScreenshotPath();
    EXPECT_TRUE(fs::is_directory(root_.path() / "a/b")); // made for the picture
    EXPECT_EQ(first.parent_path(), root_.path() / "a/b");
    const std::string name = first.filename().string();
    // halcyra-YYYY-MM-DD_HH-MM-SS.png
    ASSERT_EQ(name.size(), std::string("halcyra-2026-12-15_14-40-05.png").size()) << name;
    EXPECT_TRUE(name.starts_with("halcyra-20"));
    EXPECT_TRUE(name.ends_with(".png"));
    { std::ofstream(first) << "png"; }
    const fs::path second = VScreenshotPath();
    EXPECT_NE(second, first);
    EXPECT_FALSE(fs::exists(second));
}

} // namespace
