// Game archive reader.
//
// Archive file "Velox\velox<N>.dat" (integers 32-bit little-endian, signed
// unless stated):
//
//   offset 0      4 bytes   magic, unsigned 0xAF1627C4
//   offset 4      4 bytes   D, size of the directory in bytes
//   offset 8      D bytes   directory, scrambled as one block
//   offset 8 + D  the rest  file contents, each file scrambled on its own
//
// Scrambling: byte i of a block (i from 0 at the block's first byte) is stored
// as plain + key[i % 1933] modulo 256; the key position restarts for every file.
//
// Directory, after unscrambling: the root node record, then depth-first its
// descendants. A node record:
//
//   name length L   4 bytes
//   name            L bytes, no terminator
//   offset          4 bytes   negative: a folder; else the file's position
//                             counted from the end of the directory
//   size            4 bytes   file size (unused for folders)
//   child count     4 bytes   child records that follow (unused for files)
//
// A node's path is its parent's path followed by its name; a folder hands its
// children its own path followed by a backslash, the root's parent path is
// empty. Files are entered under their lower-cased path (absolute position =
// offset + 8 + D); a later node with the same path replaces the earlier one.
//
// Checks: a length, count or record that runs past the directory, a negative
// name length or child count, or nesting deeper than VARCHIVE_MAX_DEPTH makes
// the whole directory unusable. A file whose contents lie outside the archive
// (negative size or offset, or past the end) is left out; the rest is kept.
#include "Velox/files/VArchive.h"

#include "Velox/core/VNumber.h"
#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VPath.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The key table: a fixed sequence of a 32-bit xorshift generator started from
// our own seed. Archives built by velox-pack and files the game scrambles use it.
constexpr std::array<std::uint8_t, VSCRAMBLE_KEY_SIZE> MakeKey() {
    std::array<std::uint8_t, VSCRAMBLE_KEY_SIZE> key{};
    std::uint32_t state = 0x48A1C7E5u;
    for (auto& byte : key) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 11);
    }
    return key;
}

constexpr std::array<std::uint8_t, VSCRAMBLE_KEY_SIZE> kKey = MakeKey();

std::vector<std::unique_ptr<CVArchive>> g_archives;

std::int32_t ReadLE(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                     std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

// Bounds-checked reader over the directory bytes.
struct CVDirectoryCursor {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    std::size_t left() const { return size - pos; }
    bool int32(std::int32_t* value) {
        if (left() < 4)
            return false;
        *value = ReadLE(data + pos);
        pos += 4;
        return true;
    }
};

constexpr std::size_t kMinRecord = 16; // a node record with an empty name

// Adds (sign 1) or subtracts (sign -1) the key to `source`, writing the result
// to `destination` (which may be `source`), 16 bytes at a time where it can.
template <int Sign>
void ApplyKey(std::uint8_t* destination, const std::uint8_t* source, std::size_t n,
              std::size_t key_start) {
    using Lanes = std::uint8_t __attribute__((vector_size(16)));
    std::size_t k = key_start % VSCRAMBLE_KEY_SIZE;
    while (n > 0) {
        std::size_t run = std::min(n, VSCRAMBLE_KEY_SIZE - k);
        const std::uint8_t* key = kKey.data() + k;
        std::size_t i = 0;
        for (; i + 16 <= run; i += 16) {
            Lanes data, step;
            std::memcpy(&data, source + i, 16);
            std::memcpy(&step, key + i, 16);
            data = Sign > 0 ? data + step : data - step;
            std::memcpy(destination + i, &data, 16);
        }
        for (; i < run; ++i)
            destination[i] =
                static_cast<std::uint8_t>(Sign > 0 ? source[i] + key[i] : source[i] - key[i]);
        source += run;
        destination += run;
        n -= run;
        k = 0;
    }
}

} // namespace

void VScramble(std::uint8_t* bytes, std::size_t n, std::size_t key_start) {
    ApplyKey<1>(bytes, bytes, n, key_start);
}

void VUnscramble(std::uint8_t* bytes, std::size_t n, std::size_t key_start) {
    ApplyKey<-1>(bytes, bytes, n, key_start);
}

void VUnscrambleCopy(std::uint8_t* destination, const std::uint8_t* source, std::size_t n,
                     std::size_t key_start) {
    ApplyKey<-1>(destination, source, n, key_start);
}

std::uint8_t VScrambleKey(int i) {
    return kKey[static_cast<std::size_t>(i) % VSCRAMBLE_KEY_SIZE];
}

Status CVArchive::parse_directory(const std::uint8_t* directory, std::size_t directory_size,
                                  std::int64_t contents_size) {
    struct Level {
        std::int32_t remaining;
        std::size_t prefix; // length of the folder's path including its backslash
    };
    Table table;
    std::vector<Level> stack;
    std::string path;
    CVDirectoryCursor cursor{directory, directory_size};
    const std::int64_t base = 8 + static_cast<std::int64_t>(directory_size);
    int dropped = 0;
    bool root = true;

    while (root || !stack.empty()) {
        if (!root) {
            Level& level = stack.back();
            if (level.remaining == 0) {
                stack.pop_back();
                continue;
            }
            --level.remaining;
            path.resize(level.prefix);
        }
        root = false;

        std::int32_t length, offset, size, children;
        if (!cursor.int32(&length) || length < 0 ||
            static_cast<std::size_t>(length) > cursor.left()) {
            VTrace("Archive %s: bad name length in the directory\n", path_.c_str());
            return E_FAIL;
        }
        path.append(reinterpret_cast<const char*>(directory + cursor.pos), length);
        cursor.pos += length;
        if (!cursor.int32(&offset) || !cursor.int32(&size) || !cursor.int32(&children)) {
            VTrace("Archive %s: directory ends inside a record\n", path_.c_str());
            return E_FAIL;
        }
        if (offset < 0) {
            if (children < 0 || static_cast<std::size_t>(children) > cursor.left() / kMinRecord) {
                VTrace("Archive %s: bad child count in the directory\n", path_.c_str());
                return E_FAIL;
            }
            if (static_cast<int>(stack.size()) >= VARCHIVE_MAX_DEPTH) {
                VTrace("Archive %s: folders nested too deep\n", path_.c_str());
                return E_FAIL;
            }
            path += '\\';
            stack.push_back({children, path.size()});
            continue;
        }
        if (size < 0 || offset + static_cast<std::int64_t>(size) > contents_size ||
            base + offset + size > INT32_MAX) {
            ++dropped;
            continue;
        }
        table[VLower(path)] = {static_cast<std::int32_t>(base + offset), size};
    }
    if (dropped > 0)
        VTrace("Archive %s: %d files lie outside the archive and are left out\n", path_.c_str(),
               dropped);
    table_ = std::move(table);
    return S_OK;
}

Status CVArchive::parse_image(const std::uint8_t* bytes, std::size_t size) {
    table_.clear();
    if (size < 8 || static_cast<std::uint32_t>(ReadLE(bytes)) != VARCHIVE_MAGIC) {
        VTrace("Cannot read game archive\n");
        return E_FAIL;
    }
    std::int32_t directory_size = ReadLE(bytes + 4);
    if (directory_size < 0 || static_cast<std::size_t>(directory_size) > size - 8) {
        VTrace("Cannot read game archive\n");
        VTrace("Archive %s: directory size %d does not fit the file\n", path_.c_str(),
               directory_size);
        return E_FAIL;
    }
    std::vector<std::uint8_t> directory(bytes + 8, bytes + 8 + directory_size);
    VUnscramble(directory.data(), directory.size());
    return parse_directory(directory.data(), directory.size(),
                           static_cast<std::int64_t>(size) - 8 - directory_size);
}

CVArchive::~CVArchive() {
    unmap();
}

void CVArchive::unmap() {
    if (map_)
        munmap(const_cast<std::uint8_t*>(map_), map_size_);
    if (descriptor_ >= 0)
        close(descriptor_);
    map_ = nullptr;
    map_size_ = 0;
    descriptor_ = -1;
}

bool CVArchive::copy_entry(const CVArchiveEntry& entry, std::uint8_t* destination) const {
    if (!map_ || entry.position < 0 || entry.size < 0 ||
        static_cast<std::size_t>(entry.position) + static_cast<std::size_t>(entry.size) > map_size_)
        return false;
    struct stat info;
    if (fstat(descriptor_, &info) != 0 || info.st_size < static_cast<off_t>(map_size_))
        return false;
    VUnscrambleCopy(destination, map_ + entry.position, static_cast<std::size_t>(entry.size));
    return true;
}

Status CVArchive::open() {
    table_.clear();
    unmap();
    std::FILE* file = std::fopen(VResolvePath(path_).c_str(), "rb");
    if (!file) {
        VTrace("Cannot read game archive\n");
        return E_FAIL;
    }
    Status result = E_FAIL;
    std::uint8_t header[8];
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) ||
        std::fread(header, 1, 8, file) != 8 ||
        static_cast<std::uint32_t>(ReadLE(header)) != VARCHIVE_MAGIC) {
        VTrace("Cannot read game archive\n");
    } else {
        std::int32_t directory_size = ReadLE(header + 4);
        std::int64_t file_size = info.st_size;
        if (directory_size < 0 || directory_size > file_size - 8) {
            VTrace("Cannot read game archive\n");
            VTrace("Archive %s: directory size %d does not fit the file\n", path_.c_str(),
                   directory_size);
        } else {
            std::vector<std::uint8_t> directory(directory_size);
            if (std::fread(directory.data(), 1, directory.size(), file) != directory.size()) {
                VTrace("Cannot read game archive\n");
            } else {
                VUnscramble(directory.data(), directory.size());
                result = parse_directory(directory.data(), directory.size(),
                                         file_size - 8 - directory_size);
            }
            void* map = Succeeded(result) && file_size > 0
                            ? mmap(nullptr, static_cast<std::size_t>(file_size), PROT_READ,
                                   MAP_PRIVATE, fileno(file), 0)
                            : MAP_FAILED;
            if (map != MAP_FAILED) {
                descriptor_ = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
                if (descriptor_ >= 0) {
                    map_ = static_cast<const std::uint8_t*>(map);
                    map_size_ = static_cast<std::size_t>(file_size);
                } else {
                    munmap(map, static_cast<std::size_t>(file_size));
                }
            }
        }
    }
    std::fclose(file);
    return result;
}

const CVArchiveEntry* CVArchive::find(std::string_view lower_path) const {
    auto it = table_.find(lower_path);
    return it == table_.end() ? nullptr : &it->second;
}

bool VArchiveName(std::string_view name, int* number) {
    if (name.size() < 8 || name.substr(0, 5) != "velox" || name.substr(name.size() - 3) != "dat")
        return false;
    std::string digits;
    if (name.size() > 9)
        digits = name.substr(5, name.size() - 9);
    *number = VReadInt(digits);
    return true;
}

const std::vector<std::unique_ptr<CVArchive>>& VArchiveList() {
    return g_archives;
}

Status OpenArchives() {
    g_archives.clear();
    std::string folder = VResolvePath("velox");
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return S_OK; // no data directory: only loose files can be read
    std::vector<std::pair<std::string, int>> names;
    while (dirent* entry = readdir(dir)) {
        int number = 0;
        if (!VArchiveName(entry->d_name, &number))
            continue;
        struct stat info;
        std::string full = folder + "/" + entry->d_name;
        if (stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        names.emplace_back(entry->d_name, number);
    }
    closedir(dir);
    std::sort(names.begin(), names.end()); // a fixed order among equal numbers

    Status result = S_OK;
    for (const auto& [name, number] : names) {
        auto archive = std::make_unique<CVArchive>(number, "Velox\\" + name);
        if (Failed(archive->open()))
            result = E_FAIL;
        g_archives.push_back(std::move(archive));
    }
    std::stable_sort(g_archives.begin(), g_archives.end(),
                     [](const auto& a, const auto& b) { return a->number() > b->number(); });
    return result;
}

void VCloseArchives() {
    g_archives.clear();
}
