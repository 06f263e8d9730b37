// The archive tool: a folder of several thousand files packed by velox-pack is
// read back by the game's file layer, file by file; list and cat agree.
#include "test_util.h"

#include "Velox/files/VArchive.h"
#include "Velox/files/VFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

const std::string kTool = VELOX_BINARY_DIR "/bin/velox-pack";

// Runs a command, returns its standard output and sets the exit status.
std::string RunTool(const std::string& command, int* status) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return out;
    }
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    int result = pclose(pipe);
    *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return out;
}

TEST(Pack, ThousandsOfFilesAreAllFound) {
    CVTempDir source;
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Objects/Set%02d/Item%04d.adf", i % 37, i);
        source.write(name, "item " + std::to_string(i) + std::string(i % 13, '#'));
    }
    source.write("Objects/Set00/Empty.txt", "");
    source.write("Sounds/laser.wav", "loose only");
    source.write("Music/menu.mp3", "loose only");

    CVTempDir game(true);
    std::filesystem::create_directories("Velox");
    int status = -1;
    RunTool(kTool + " build " + source.path().string() + " Velox/velox1.dat 2>/dev/null", &status);
    ASSERT_EQ(status, 0);

    ASSERT_EQ(OpenArchives(), S_OK);
    ASSERT_EQ(VArchiveList().size(), 1u);
    EXPECT_EQ(VArchiveList()[0]->table().size(), std::size_t(count + 1)); // no sounds, no music
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Velox\\Objects\\Set%02d\\Item%04d.adf", i % 37, i);
        CVFile file(name);
        ASSERT_EQ(file.load(), S_OK) << name;
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()),
                  "item " + std::to_string(i) + std::string(i % 13, '#'));
    }
    CVFile empty("velox\\objects\\set00\\empty.txt");
    EXPECT_EQ(empty.load(), S_OK);
    EXPECT_EQ(empty.size(), 0);
    VCloseArchives();

    std::string listing = RunTool(kTool + " list Velox/velox1.dat", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(listing.find(" velox\\objects\\set05\\item0005.adf\n"), std::string::npos);
    EXPECT_EQ(listing.find("laser.wav"), std::string::npos);

    // cat prints the game's view: the archive, then a loose file over it.
    EXPECT_EQ(RunTool(kTool + " cat 'VELOX\\Objects\\Set01\\Item0001.adf'", &status), "item 1#");
    EXPECT_EQ(status, 0);
    game.write("Velox/Objects/Set01/item0001.adf", "loose");
    EXPECT_EQ(RunTool(kTool + " cat 'Velox\\Objects\\Set01\\Item0001.adf'", &status), "loose");
    RunTool(kTool + " cat 'Velox\\Sounds\\laser.wav' 2>/dev/null", &status);
    EXPECT_EQ(status, 1);
    RunTool(kTool + " list " + source.path().string() + "/Sounds/laser.wav 2>/dev/null", &status);
    EXPECT_EQ(status, 1);
}

} // namespace
