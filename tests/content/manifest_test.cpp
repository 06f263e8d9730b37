// The game directory against the list of files the game asks for by name
// (data/manifest.txt, a copy of the shared list kept beside the repository),
// and the settings file shipped with it.
#include "Velox/core/VSettings.h"
#include "Velox/core/VText.h"
#include "Velox/files/VConfig.h"
#include "Velox/files/VFile.h"

#include "../data/archive_image.h"
#include "content_checks.h"
#include "engine_state.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRepoList = fs::path(VELOX_SOURCE_DIR) / "data" / "manifest.txt";
const fs::path kSharedList = fs::path(VELOX_SOURCE_DIR) / ".." / "shared" / "data-manifest.txt";

// The shared list when it sits beside the repository, else the in-repo copy.
fs::path ListPath() {
    return fs::exists(kSharedList) ? kSharedList : kRepoList;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += "\n  " + line;
    return out;
}

// Runs in the assembled game directory with its archives open.
class GameDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(VELOX_GAME_DIR);
        VCloseArchives();
        ASSERT_GE(OpenArchives(), 0);
    }
    void TearDown() override {
        VCloseArchives();
        fs::current_path(previous_);
    }
    fs::path previous_;
};

TEST(Manifest, RepositoryCopyMatchesTheSharedList) {
    ASSERT_TRUE(fs::exists(kRepoList)) << kRepoList << " is missing";
    if (!fs::exists(kSharedList))
        GTEST_SKIP() << "no shared list beside the repository; data/manifest.txt stands alone";
    EXPECT_EQ(ReadWholeFile(kRepoList), ReadWholeFile(kSharedList))
        << "data/manifest.txt differs from " << kSharedList.lexically_normal()
        << ": copy the shared list over it";
}

TEST(Manifest, EveryLineIsAGamePathListedOnce) {
    std::vector<std::string> malformed;
    auto paths = ReadFileList(ReadWholeFile(ListPath()), malformed);
    EXPECT_TRUE(malformed.empty()) << "lines that are not game paths:" << Lines(malformed);
    std::set<std::string> seen;
    std::vector<std::string> twice;
    for (const std::string& path : paths)
        if (!seen.insert(VLower(path)).second)
            twice.push_back(path);
    EXPECT_TRUE(twice.empty()) << "listed more than once:" << Lines(twice);
    EXPECT_GT(paths.size(), 300u) << "the list lost most of its lines";
}

// The list's syntax and the lookup rules on a small game directory: comments
// and blank lines, a loose file in another case, an archived file, a sound that
// exists only in the archive (the game never reads sounds from archives).
TEST(Manifest, FilesAreFoundAsTheGameFindsThem) {
    std::vector<std::string> malformed;
    auto paths = ReadFileList("# comment\n\nplay.url\nVelox/Objects/fighter1.adf\n"
                              "Velox/Effects/mesh.fx\nVelox/Sounds/type.wav\n"
                              "Velox/Music/main.mp3\nVelox/Textures/gone.tga\n"
                              "Velox\\Velox.str\n/abs.txt\nVelox/../x\nVelox/trailing \n",
                              malformed);
    EXPECT_EQ(malformed, (std::vector<std::string>{"Velox\\Velox.str", "/abs.txt", "Velox/../x",
                                                   "Velox/trailing "}));
    ASSERT_EQ(paths.size(), 6u);

    CVTempDir dir(true);
    dir.write("play.url", "[InternetShortcut]\n");
    dir.write("Velox/OBJECTS/Fighter1.ADF", "object=empty\n");
    dir.write("Velox/music/Main.MP3", "x");
    dir.write("Velox/velox1.dat", CVArchiveImage()
                                      .folder("Velox", 2)
                                      .folder("Effects", 1)
                                      .file("Mesh.fx", "pass")
                                      .folder("Sounds", 1)
                                      .file("type.wav", "RIFF")
                                      .bytes());
    VCloseArchives();
    ASSERT_GE(OpenArchives(), 0);
    std::vector<std::string> missing;
    for (const std::string& path : paths)
        if (!GameFileExists(path))
            missing.push_back(path);
    VCloseArchives();
    EXPECT_EQ(missing,
              (std::vector<std::string>{"Velox/Sounds/type.wav", "Velox/Textures/gone.tga"}));
}

TEST_F(GameDirectory, HoldsEveryListedFile) {
    std::vector<std::string> malformed;
    auto paths = ReadFileList(ReadWholeFile(ListPath()), malformed);
    ASSERT_FALSE(paths.empty()) << ListPath() << " lists nothing";
    std::vector<std::string> missing;
    for (const std::string& path : paths)
        if (!GameFileExists(path))
            missing.push_back(path);
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << paths.size()
                                 << " listed files are not in " << VELOX_GAME_DIR
                                 << " (loose, or packed for all but Sounds and Music):"
                                 << Lines(missing);
}

// The shipped settings start the game at 1024x768 in a window with 44100 Hz
// sound (a file without the key keeps the 22050 Hz default), written exactly as
// the game writes its settings (so the launcher's rewrite changes nothing else).
TEST(ShippedSettings, AreTheDefaultsAt1024x768Windowed) {
    const fs::path shipped = fs::path(VELOX_SOURCE_DIR) / "data" / "Velox.cfg";
    ASSERT_TRUE(fs::exists(shipped));
    CVEngineStateScope state;
    g_settings = CVSettings();
    g_settings.screen_width = 1024;
    g_settings.screen_height = 768;
    g_settings.full_screen = false;
    g_settings.frequency = 44100;
    const std::string expected = VConfigText();
    g_settings = CVSettings();
    ASSERT_GE(ReadConfig(shipped.string()), 0);
    const bool windowed_1024 = g_settings.screen_width == 1024 && g_settings.screen_height == 768 &&
                               !g_settings.full_screen;
    EXPECT_TRUE(windowed_1024);
    EXPECT_EQ(ReadWholeFile(shipped), expected);
}

} // namespace
