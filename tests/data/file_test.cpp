// The file layer: loose files over archives, archive order and names, the
// scrambling, the writer, damaged archives and the bounded sequential reads.
#include "archive_image.h"
#include "test_util.h"

#include "Velox/core/VTrace.h"
#include "Velox/files/VArchive.h"
#include "Velox/files/VAtomicWrite.h"
#include "Velox/files/VFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Runs the file layer against real files in a temporary directory. The FileLayer tests mostly
// write archive images built by CVArchiveImage, let OpenArchives read them and then fetch entries
// through Load, which returns the contents or the marker "<failed>", so that a failed load and an
// empty file can be told apart. The opened archives are shared state outside the test objects,
// which is why the fixture closes them. Other tests drive the writer, the atomic replacement and
// the sequential reads directly.
std::string Load(std::string_view path, bool scrambled = false, Status* status = nullptr) {
    CVFile file(path, scrambled);
    Status result = file.load();
    if (status)
        *status = result;
    if (Failed(result))
        return "<failed>";
    return std::string(reinterpret_cast<const char*>(file.data()), file.size());
}

// Scrambles a copy and keeps its length; loading the result with the scrambled flag must give the
// plain bytes back.
std::string Scrambled(std::string_view plain) {
    std::string bytes(plain);
    VScramble(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
    return bytes;
}

class FileLayer : public testing::Test {
protected:
    // The destructor body runs before dir_ is destroyed, so the archives are closed while their
    // directory still exists.
    ~FileLayer() override { VCloseArchives(); }
    CVTempDir dir_{true};
};

TEST_F(FileLayer, LooseFilesWinThenTheHighestArchive) {
    dir_.write("Velox/velox1.dat", CVArchiveImage()
                                       .folder("Velox", 3)
                                       .file("Shared.txt", "from 1")
                                       .file("only1.txt", "only in 1")
                                       .file("loose.txt", "archived")
                                       .bytes());
    // The number given to folder counts its direct children, whose records follow it depth first:
    // here Velox holds one folder, Objects, which holds one file.
    dir_.write("Velox/velox2.dat", CVArchiveImage()
                                       .folder("Velox", 1)
                                       .folder("Objects", 1)
                                       .file("Fighter1.adf", "fighter")
                                       .bytes());
    dir_.write("Velox/velox12.dat",
               CVArchiveImage().folder("Velox", 1).file("shared.txt", "from 12").bytes());
    dir_.write("Velox/loose.txt", "loose");
    ASSERT_EQ(OpenArchives(), S_OK);

    EXPECT_EQ(Load("Velox\\shared.txt"), "from 12"); // velox12 over velox1, keys lower-cased
    EXPECT_EQ(Load("Velox\\only1.txt"), "only in 1");
    EXPECT_EQ(Load("VELOX\\Objects\\FIGHTER1.ADF"), "fighter"); // mixed-case request
    EXPECT_EQ(Load("Velox\\loose.txt"), "loose");
    EXPECT_EQ(Load("Velox\\nothing.txt"), "<failed>");
}

TEST_F(FileLayer, ArchiveNames) {
    struct Case {
        const char* name;
        bool archive;
        int number;
    } cases[] = {
        {"velox.dat", true, 0},   {"velox1.dat", true, 1},   {"velox12.dat", true, 12},
        {"Velox1.dat", false, 0}, {"velox1.DAT", false, 0},  {"velox1.txt", false, 0},
        {"vel.dat", false, 0},    {"records.dat", false, 0},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that the 0 expected for velox.dat has to come from the call. For refused
        // names the number is not looked at.
        int number = -1;
        EXPECT_EQ(VArchiveName(c.name, &number), c.archive) << c.name;
        if (c.archive) {
            EXPECT_EQ(number, c.number) << c.name;
        }
    }

    // On disk: velox.dat is archive 0, Velox3.dat and a folder velox4.dat are ignored.
    dir_.write("Velox/velox.dat", CVArchiveImage().folder("Velox", 1).file("a", "zero").bytes());
    dir_.write("Velox/Velox3.dat", CVArchiveImage().folder("Velox", 1).file("a", "three").bytes());
    // Writing a file below it makes velox4.dat a folder with a valid archive name.
    dir_.write("Velox/velox4.dat/x", "");
    OpenArchives();
    // Has to stop the test on failure, since the next line indexes the list.
    ASSERT_EQ(VArchiveList().size(), 1u);
    EXPECT_EQ(VArchiveList()[0]->number(), 0);
    EXPECT_EQ(Load("velox\\a"), "zero");
}

TEST_F(FileLayer, ScrambledLooseFileAndZeroLengthEntry) {
    std::string plain(5000, '\0'); // longer than the key, so the key wraps
    // The values wrap at 256 and run through all byte values, zero included, so nothing that ends
    // at a zero byte would pass.
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(i * 7);
    dir_.write("Velox/records.dat", Scrambled(plain));
    EXPECT_EQ(Load("Velox\\records.dat", true), plain);
    EXPECT_EQ(Load("Velox\\records.dat", false), Scrambled(plain));

    // The empty entry adds nothing to the contents, so both entries start at offset 0 and differ
    // only in size.
    dir_.write("Velox/velox1.dat", CVArchiveImage()
                                       .folder("Velox", 2)
                                       .file("empty.txt", "")
                                       .file("after.txt", "after")
                                       .bytes());
    OpenArchives();
    // Begins as a failure, so the S_OK below must have been set by the load.
    Status status = E_FAIL;
    EXPECT_EQ(Load("Velox\\empty.txt", false, &status), "");
    EXPECT_EQ(status, S_OK);
    EXPECT_EQ(Load("Velox\\after.txt"), "after");
}

TEST_F(FileLayer, WriterRoundTripThroughATemporaryFile) {
    for (bool scrambled : {false, true}) {
        // The writer is made and filled before the folder exists; only save needs the folder. The
        // second pass overwrites the first one's file.
        CVFileWriter writer("Velox\\records.dat", scrambled);
        writer.write_int(2);
        writer.write_string("player");
        writer.write_int(-1000);
        std::filesystem::create_directories("Velox");
        ASSERT_EQ(writer.save(), S_OK);
        EXPECT_FALSE(std::filesystem::exists("Velox/records.dat.tmp"));

        // The capital R differs from the name written, so loose files must be found in any case as
        // well.
        CVFile file("Velox\\Records.dat", scrambled);
        ASSERT_EQ(file.load(), S_OK);
        // Four bytes for the first number, four for the string's length, six for "player" and four
        // for the last number, 18 in all. Reading exactly up to the end does not count as a
        // failure.
        EXPECT_EQ(file.size(), 4 + 4 + 6 + 4);
        EXPECT_EQ(file.read_int(), 2);
        EXPECT_EQ(file.read_string(), "player");
        EXPECT_EQ(file.read_int(), -1000);
        EXPECT_FALSE(file.failed());
    }
    // The capture has to be in place before the save that fails, or the message would be missed.
    CVTraceCapture trace;
    EXPECT_EQ(CVFileWriter("missing\\folder\\x.dat").save(), E_FAIL);
    EXPECT_TRUE(trace.contains("Can't write file"));
}

TEST(AtomicWrite, TheFileIsReplacedWholeOrLeftAsItWas) {
    CVTempDir dir(true);
    ASSERT_EQ(VWriteFileAtomic("a.cfg", "first", 5), S_OK);
    ASSERT_EQ(VWriteFileAtomic("a.cfg", "second", 6), S_OK);
    EXPECT_EQ(ReadWholeFile("a.cfg"), "second");
    EXPECT_FALSE(std::filesystem::exists("a.cfg.tmp"));

    EXPECT_EQ(VWriteFileAtomic("no/such/folder/a.cfg", "x", 1), E_FAIL);
    // errno must still hold the cause when the call returns, so it is checked before anything else
    // touches files.
    EXPECT_EQ(errno, ENOENT);

    // A target that cannot be replaced: the rename fails, the temporary goes.
    dir.write("folder/inside.txt", "kept");
    // A file cannot be renamed over a folder, so this fails only after the temporary has been
    // written.
    EXPECT_EQ(VWriteFileAtomic("folder", "x", 1), E_FAIL);
    EXPECT_EQ(ReadWholeFile("folder/inside.txt"), "kept");
    EXPECT_FALSE(std::filesystem::exists("folder.tmp"));

    // The disk fills up in the middle of the write.
    const std::string big(4096, 'n');
    {
        // The limit lies far below the 4096 bytes, so the write breaks off with EFBIG. The block
        // ends the limit before the checks that follow.
        CVFileSizeLimit full(100);
        EXPECT_EQ(VWriteFileAtomic("a.cfg", big.data(), big.size()), E_FAIL);
        EXPECT_EQ(errno, EFBIG);
    }
    EXPECT_EQ(ReadWholeFile("a.cfg"), "second");
    EXPECT_FALSE(std::filesystem::exists("a.cfg.tmp"));
}

TEST_F(FileLayer, SequentialReadsStopAtTheEnd) {
    // The length 5, low byte first, takes the next five bytes as the string, up to the third 0xFF.
    // The cursor is then at 4 + 5 = 9, with three bytes left.
    const std::uint8_t bytes[] = {5, 0, 0, 0, 'a', 'b', 0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
    CVFile file("x");
    file.assign(bytes, sizeof bytes);
    EXPECT_EQ(file.read_string(), std::string("ab\xFF\xFF\xFF"));
    EXPECT_FALSE(file.failed());
    EXPECT_EQ(file.cursor(), 9);
    EXPECT_EQ(file.read_int(), 0); // 3 bytes left: refused, zero
    EXPECT_TRUE(file.failed());
    EXPECT_EQ(file.cursor(), 9);

    char out[4] = {'x', 'x', 'x', 'x'};
    // A refused read fills the buffer with zeros and leaves the cursor alone, and a negative
    // length is refused too. Earlier failures don't block a later read that fits: three bytes take
    // the cursor from 9 to 12.
    EXPECT_FALSE(file.read(out, 4));
    EXPECT_EQ(std::memcmp(out, "\0\0\0\0", 4), 0);
    EXPECT_FALSE(file.read(out, -1));
    EXPECT_TRUE(file.read(out, 3));
    EXPECT_EQ(file.cursor(), 12);

    // The lengths are the largest int and -2, each with a single byte behind it. Adding the first
    // to the cursor as an int would overflow, so a bounds check must not rely on that sum.
    const std::uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0x7F, 'a'};
    const std::uint8_t negative[] = {0xFE, 0xFF, 0xFF, 0xFF, 'a'};
    for (const auto* string : {huge, negative}) {
        file.assign(string, 5);
        EXPECT_EQ(file.read_string(), "");
        EXPECT_TRUE(file.failed());
    }
}

// A damaged velox2.dat must not crash or read out of bounds; it contributes
// nothing (or only its consistent entries) and velox1.dat still works.
TEST_F(FileLayer, DamagedArchivesContributeNothing) {
    std::string good =
        CVArchiveImage().folder("Velox", 2).file("a", "good a").file("b", "good b").bytes();
    // Returns a fresh image on each call, so one case's damage does not reach another.
    auto tree = [] { return CVArchiveImage().folder("Velox", 1).file("a", "bad a"); };
    std::string deep;
    {
        CVArchiveImage image;
        // Each folder is the only child of the one before. The counts are all consistent, so the
        // depth alone is the reason for refusal.
        for (int i = 0; i < 200; ++i)
            image.folder("d", 1);
        deep = image.file("a", "deep").bytes();
    }
    std::string bad_magic = tree().bytes();
    // The magic number comes first in the file and is not scrambled, so one flipped bit is enough
    // to spoil it.
    bad_magic[0] ^= 1;

    struct Case {
        const char* what;
        std::string image;
        const char* a; // what "Velox\a" reads afterwards
    } cases[] = {
        {"bad magic", bad_magic, "good a"},
        {"short header", "\xC4\x27\x16", "good a"},
        {"negative directory size", tree().bytes(-5), "good a"},
        {"directory size past the end", tree().bytes(1 << 30), "good a"},
        {"truncated in a record", tree().bytes().substr(0, 30), "good a"},
        {"name length past the directory", CVArchiveImage().raw("\xFF\xFF\x00\x00Velox").bytes(),
         "good a"},
        {"negative name length", CVArchiveImage().raw("\xFF\xFF\xFF\xFFVelox").bytes(), "good a"},
        {"child count past the directory",
         CVArchiveImage().folder("Velox", 100000).file("a", "x").bytes(), "good a"},
        {"negative child count", CVArchiveImage().folder("Velox", -3).bytes(), "good a"},
        {"more children than records",
         CVArchiveImage().folder("Velox", 2).file("a", "bad a").bytes(), "good a"},
        {"absurd nesting", deep, "good a"},
        {"entry past the end",
         CVArchiveImage().folder("Velox", 2).record("a", 0, 1000, 0).file("b", "kept").bytes(),
         "good a"},
        {"negative entry size", CVArchiveImage().folder("Velox", 1).record("a", 0, -4, 0).bytes(),
         "good a"},
        {"contents cut short", tree().bytes().substr(0, tree().bytes().size() - 2), "good a"},
        {"consistent archive wins", tree().bytes(), "bad a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir_.write("Velox/velox1.dat", good);
        dir_.write("Velox/velox2.dat", c.image);
        CVTraceCapture trace;
        // Called for each case without closing in between, so the reads below rely on it replacing
        // the archives of the case before.
        OpenArchives();
        EXPECT_EQ(Load("Velox\\a"), c.a);
        std::string b = Load("Velox\\b");
        // "kept" comes from the case where only entry a runs past the end: its neighbour b is
        // sound and still wins over velox1.dat.
        EXPECT_TRUE(b == "good b" || b == "kept") << b;
        // Converted to a string because comparing two char pointers would compare addresses.
        // Damage must leave a message in the trace; only the undamaged archive is exempt.
        if (std::string(c.what) != "consistent archive wins") {
            EXPECT_FALSE(trace.text().empty());
        }
    }
}

TEST_F(FileLayer, ArchiveShortenedAfterStartup) {
    std::string image =
        CVArchiveImage().folder("Velox", 1).file("a", std::string(100, 'z')).bytes();
    dir_.write("Velox/velox1.dat", image);
    OpenArchives();
    // The contents lie at the end of the image, so this cuts 40 of the entry's 100 bytes, while
    // the directory read at opening still promises all of them.
    dir_.write("Velox/velox1.dat", image.substr(0, image.size() - 40));
    CVFile file("Velox\\a");
    EXPECT_EQ(file.load(), E_FAIL);
    EXPECT_EQ(file.size(), 60); // what could be read stays
}

TEST_F(FileLayer, FolderIsNoLooseFile) {
    dir_.write("Velox/velox1.dat",
               CVArchiveImage().folder("Velox", 1).file("x", "archived").bytes());
    // Makes Velox/x a folder with the same name as the archived file; the lookup must pass over it
    // and go on to the archive.
    dir_.write("Velox/x/inside", "");
    OpenArchives();
    EXPECT_EQ(Load("Velox\\x"), "archived");
}

} // namespace
