// velox-pack: the archive tool for the people who make the game's data.
//
//   velox-pack build DIR ARCHIVE   packs the folder DIR into ARCHIVE; the root
//                                  node is named "Velox", so DIR/Objects/a.adf
//                                  is read by the game as "Velox\Objects\a.adf".
//                                  Top-level Sounds and Music folders are left
//                                  out: the game reads them only as loose files.
//   velox-pack list ARCHIVE        prints every entry: size and game path.
//   velox-pack cat [--scrambled] PATH
//                                  run inside a game directory: prints the file
//                                  exactly as the game reads it (loose file
//                                  first, then the archives of Velox/, highest
//                                  number first); exit status 1 when the game
//                                  could not read it.
//
// The archive layout is documented in src/Velox/VArchive.cpp.
#include "Velox/core/VText.h"
#include "Velox/files/VArchive.h"
#include "Velox/files/VAtomicWrite.h"
#include "Velox/files/VFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes the low byte first whatever the machine's own byte order. Going through unsigned keeps
// the bit pattern of negative values: -1 becomes four bytes of 0xFF.
void AppendInt(std::vector<std::uint8_t>& out, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Collects the archive in two buffers: directory takes the tree's records, each parent before its
// children, and contents the scrambled files one after another. Once ok is false it stays false,
// and Build then writes nothing.
struct CVPacker {
    std::vector<std::uint8_t> directory;
    std::vector<std::uint8_t> contents;
    int files = 0;
    bool ok = true;

    // Adds one directory record: name length, the name without a terminator, then three integers.
    // The root "Velox" takes 4 + 5 + 12 = 21 bytes. The child count tells a reader how many of the
    // records that follow belong to this one.
    void record(const std::string& name, std::int32_t offset, std::int32_t size,
                std::int32_t children) {
        AppendInt(directory, static_cast<std::int32_t>(name.size()));
        directory.insert(directory.end(), name.begin(), name.end());
        AppendInt(directory, offset);
        AppendInt(directory, size);
        AppendInt(directory, children);
    }

    // Entries of a folder in a fixed order (byte order of their names).
    static std::vector<fs::directory_entry> Entries(const fs::path& folder, bool top) {
        std::vector<fs::directory_entry> entries;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            // Only the top level is filtered; a folder called Sounds further down is packed like
            // any other.
            if (top && entry.is_directory() &&
                (VLower(name) == "sounds" || VLower(name) == "music")) {
                std::fprintf(stderr, "velox-pack: %s left out (read only as loose files)\n",
                             name.c_str());
                continue;
            }
            // Other kinds, such as sockets, are dropped here, before folder counts the entries, so
            // the count in its record matches the children that follow.
            if (entry.is_directory() || entry.is_regular_file())
                entries.push_back(entry);
        }
        // The directory iterator promises no order. Sorting makes the same folder give the same
        // archive.
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.path().filename() < b.path().filename();
        });
        return entries;
    }

    void folder(const fs::path& path, const std::string& name, bool top) {
        std::vector<fs::directory_entry> entries = Entries(path, top);
        // The record goes in before the children, with their number known from the list. Offset -1
        // and size 0 stand in for the data a folder doesn't have.
        record(name, -1, 0, static_cast<std::int32_t>(entries.size()));
        for (const fs::directory_entry& entry : entries) {
            std::string child = entry.path().filename().string();
            if (entry.is_directory())
                folder(entry.path(), child, false);
            else
                file(entry.path(), child);
        }
    }

    // Reads a file whole, then adds its record and its scrambled bytes. On failure it adds
    // neither, which leaves the parent's count too high; that does no harm because ok stops Build.
    void file(const fs::path& path, const std::string& name) {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        std::vector<std::uint8_t> bytes;
        if (in) {
            std::uint8_t buffer[65536];
            std::size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
                bytes.insert(bytes.end(), buffer, buffer + got);
            // fread returns 0 at the end of a file and on an error alike. Without this check a
            // file cut short by an error would be packed as if complete.
            if (std::ferror(in))
                ok = false;
            std::fclose(in);
        } else {
            ok = false;
        }
        // The limit, about 1 GiB for the contents, keeps offsets and sizes within the signed
        // 32-bit fields of a record.
        if (!ok || contents.size() + bytes.size() > INT_MAX / 2) {
            std::fprintf(stderr, "velox-pack: cannot pack %s\n", path.c_str());
            ok = false;
            return;
        }
        // The offset is the size of contents before this file is added, so it counts from the
        // start of the contents, not of the archive. The record has to come before the insert
        // below.
        record(name, static_cast<std::int32_t>(contents.size()),
               static_cast<std::int32_t>(bytes.size()), 0);
        // Each file is scrambled by itself, before it joins the others.
        VScramble(bytes.data(), bytes.size());
        contents.insert(contents.end(), bytes.begin(), bytes.end());
        ++files;
    }
};

// Packs the whole folder in memory and writes the archive in one go at the end, so a folder that
// can't be read leaves no partial archive. Returns the exit status.
int Build(const char* folder, const char* archive) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        std::fprintf(stderr, "velox-pack: %s is not a folder\n", folder);
        return 1;
    }
    CVPacker packer;
    try {
        packer.folder(folder, "Velox", true);
    } catch (const fs::filesystem_error& failure) {
        std::fprintf(stderr, "velox-pack: %s\n", failure.what());
        return 1;
    }
    if (!packer.ok)
        return 1;
    std::vector<std::uint8_t> out;
    out.reserve(8 + packer.directory.size() + packer.contents.size());
    // The layout is magic, directory size, directory, contents. The first 8 bytes stay
    // unscrambled, and the contents begin at 8 plus the directory size.
    AppendInt(out, static_cast<std::int32_t>(VARCHIVE_MAGIC));
    AppendInt(out, static_cast<std::int32_t>(packer.directory.size()));
    // The directory can be scrambled only now, when its last record is in. The contents were
    // scrambled file by file, so they are copied as they are.
    VScramble(packer.directory.data(), packer.directory.size());
    out.insert(out.end(), packer.directory.begin(), packer.directory.end());
    out.insert(out.end(), packer.contents.begin(), packer.contents.end());
    // A path given on the command line is a disk path: write it as it is.
    if (Failed(VWriteFileAtomic(archive, out.data(), out.size()))) {
        std::fprintf(stderr, "velox-pack: cannot write %s\n", archive);
        return 1;
    }
    std::printf("%s: %d files, %zu bytes\n", archive, packer.files, out.size());
    return 0;
}

// Reads the archive from a disk path rather than through the game's file search, and prints the
// table that the game's own parser makes of it.
int List(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "velox-pack: cannot open %s\n", path);
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    CVArchive archive(0, path);
    if (Failed(archive.parse_image(bytes.data(), bytes.size()))) {
        std::fprintf(stderr, "velox-pack: %s is not a readable archive\n", path);
        return 1;
    }
    std::vector<std::pair<std::string, std::int32_t>> entries;
    for (const auto& [key, entry] : archive.table())
        entries.emplace_back(key, entry.size);
    // Sorted by path, so the listing does not depend on the order of the table.
    std::sort(entries.begin(), entries.end());
    for (const auto& [key, size] : entries)
        std::printf("%10d %s\n", size, key.c_str());
    return 0;
}

int Cat(const char* path, bool scrambled) {
    OpenArchives();
    CVFile file(path, scrambled);
    Status status = file.load();
    // Whatever was loaded is printed before the status is checked, so a failed load can still give
    // output; the exit status tells the two apart. Messages go to stderr, which leaves stdout with
    // the file's bytes alone.
    if (file.size() > 0)
        std::fwrite(file.data(), 1, static_cast<std::size_t>(file.size()), stdout);
    if (Failed(status)) {
        std::fprintf(stderr, "velox-pack: the game cannot read %s\n", path);
        return 1;
    }
    // Output may still sit in the buffer here. Flushing it brings out a write error, such as a
    // full disk, in time for the exit status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Returns 2, so a script can tell a wrong call from a command that failed with 1.
int Usage() {
    std::fprintf(stderr, "usage: velox-pack build DIR ARCHIVE\n"
                         "       velox-pack list ARCHIVE\n"
                         "       velox-pack cat [--scrambled] PATH\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The argument count must match exactly, so a command with extra arguments falls through to
    // the usage text instead of ignoring them.
    if (argc == 4 && std::strcmp(argv[1], "build") == 0)
        return Build(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0)
        return List(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "cat") == 0)
        return Cat(argv[2], false);
    if (argc == 4 && std::strcmp(argv[1], "cat") == 0 && std::strcmp(argv[2], "--scrambled") == 0)
        return Cat(argv[3], true);
    return Usage();
}
