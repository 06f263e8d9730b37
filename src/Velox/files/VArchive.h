// Game archives: the scrambling shared by the game and the archive tool, the
// reader of an archive's directory, and the list of archives found at start-up.
//
// Rules:
//   - the scrambling key is a fixed table of VSCRAMBLE_KEY_SIZE bytes; changing
//     it makes every archive and every scrambled file the game wrote unreadable;
//   - an archive's directory is never trusted: a record that does not fit the
//     file makes the archive contribute nothing, and a file entry that points
//     outside the file is dropped, so reads never leave the archive's bounds;
//   - the archive list is built once by OpenArchives and ordered by
//     number, highest first;
//   - an opened archive stays mapped read-only in memory, so a load is one
//     unscrambling copy from the mapping; a file that has shrunk since it was
//     mapped is never read through the mapping (touching pages past its end
//     would fault), its loads go through read calls that stop at its end.
#pragma once

#include "Velox/core/VNameMap.h"
#include "Velox/core/VStatus.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr int VSCRAMBLE_KEY_SIZE = 1933;
constexpr std::uint32_t VARCHIVE_MAGIC = 0xAF1627C4u;
// Folder nesting accepted in a directory; deeper trees are damaged archives.
constexpr int VARCHIVE_MAX_DEPTH = 64;

// Byte i of a block becomes byte + key[(key_start + i) % size], modulo 256.
void VScramble(std::uint8_t* bytes, std::size_t n, std::size_t key_start = 0);
// The reverse of VScramble.
void VUnscramble(std::uint8_t* bytes, std::size_t n, std::size_t key_start = 0);
// VUnscramble of `n` bytes of `source` written to `destination` in one pass.
void VUnscrambleCopy(std::uint8_t* destination, const std::uint8_t* source, std::size_t n,
                     std::size_t key_start = 0);
// Key byte number i (0 .. VSCRAMBLE_KEY_SIZE - 1), for tests and tools.
std::uint8_t VScrambleKey(int i);

struct CVArchiveEntry {
    std::int32_t position = 0; // absolute position of the contents in the archive file
    std::int32_t size = 0;
};

class CVArchive {
public:
    using Table = CVNameMap<CVArchiveEntry>;

    CVArchive(int number, std::string path) : number_(number), path_(std::move(path)) {}
    ~CVArchive();
    CVArchive(const CVArchive&) = delete;
    CVArchive& operator=(const CVArchive&) = delete;

    // Reads the header and the directory from the archive file (path() resolved
    // on disk). On failure the table stays empty.
    Status open();
    // Indexes an archive image held in memory (the whole file).
    Status parse_image(const std::uint8_t* bytes, std::size_t size);
    // Indexes an unscrambled directory whose file contents take `contents_size`
    // bytes after it. `directory_size` is D of the header.
    Status parse_directory(const std::uint8_t* directory, std::size_t directory_size,
                           std::int64_t contents_size);

    const CVArchiveEntry* find(std::string_view lower_path) const;
    // Unscrambles the entry's contents into `destination` (entry.size bytes)
    // from the mapping. False when the archive is not mapped or its file is now
    // shorter than the mapping: the caller then reads the file itself.
    bool copy_entry(const CVArchiveEntry& entry, std::uint8_t* destination) const;
    const Table& table() const { return table_; }
    int number() const { return number_; }
    const std::string& path() const { return path_; }

private:
    void unmap();

    Table table_;
    const std::uint8_t* map_ = nullptr;
    std::size_t map_size_ = 0;
    int descriptor_ = -1; // kept open to notice a file that shrank
    int number_;
    std::string path_; // "Velox\" + file name
};

// Whether a file name of the data directory names an archive, and its number:
// "velox" + digits + ".dat" ("velox.dat" is number 0), compared exactly.
bool VArchiveName(std::string_view name, int* number);

// Finds, checks and indexes every archive of the data directory "Velox".
Status OpenArchives();
// Forgets every archive (tests and tools that open archives more than once).
void VCloseArchives();

// The archives opened by OpenArchives, highest number first.
const std::vector<std::unique_ptr<CVArchive>>& VArchiveList();
