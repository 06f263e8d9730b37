// The file layer's figures:
//   archive_index_5000_ms  opening the archives: indexing one of 5,000 files
//   file_load_1mb_ms       loading a 1 MB file from an archive
//   fread_1mb_ms           reading the same bytes from a loose file with fread
#include "figures.h"

#include "Velox/files/VArchive.h"
#include "Velox/files/VFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Writes the low byte first, whatever the host's byte order. The cast to unsigned keeps the shifts
// plain for negative values: -1 comes out as four 0xFF bytes.
void Put(std::vector<std::uint8_t>& out, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// One directory entry: name length, name without a terminator, then three 32-bit numbers, so
// "Velox" takes 4 + 5 + 12 = 21 bytes. Folders pass offset -1 and size 0; files pass 0 children.
// Nothing marks a folder's end, so its child count must match the records that follow it.
void Record(std::vector<std::uint8_t>& directory, const std::string& name, std::int32_t offset,
            std::int32_t size, std::int32_t children) {
    Put(directory, static_cast<std::int32_t>(name.size()));
    directory.insert(directory.end(), name.begin(), name.end());
    Put(directory, offset);
    Put(directory, size);
    Put(directory, children);
}

// An archive with the root "Velox" holding `files` (name, contents) in 50 folders.
void WriteArchive(const fs::path& path,
                  const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::uint8_t> directory, contents;
    // Fewer than 50 files all go into Folder0, which is why file_load_1mb_ms finds big.bin there.
    const int folders = files.size() >= 50 ? 50 : 1;
    Record(directory, "Velox", -1, 0, folders);
    for (int f = 0; f < folders; ++f) {
        int count = 0;
        // The folder's record precedes its files, so they are counted first, with the same stride
        // as the writing loop below: of 5,000 files, folder 3 takes numbers 3, 53, 103 and so on,
        // 100 in all.
        for (std::size_t i = f; i < files.size(); i += folders)
            ++count;
        Record(directory, "Folder" + std::to_string(f), -1, 0, count);
        for (std::size_t i = f; i < files.size(); i += folders) {
            const auto& [name, bytes] = files[i];
            // The offset counts from the start of the contents block, not of the archive, and must
            // be taken before this file's bytes are appended.
            Record(directory, name, static_cast<std::int32_t>(contents.size()),
                   static_cast<std::int32_t>(bytes.size()), 0);
            // Each file is scrambled by itself, in a copy because the caller's bytes are const.
            std::vector<std::uint8_t> scrambled(bytes.begin(), bytes.end());
            VScramble(scrambled.data(), scrambled.size());
            contents.insert(contents.end(), scrambled.begin(), scrambled.end());
        }
    }
    std::vector<std::uint8_t> out;
    // The magic and the directory's size go out unscrambled, ahead of the scrambled directory.
    Put(out, static_cast<std::int32_t>(VARCHIVE_MAGIC));
    Put(out, static_cast<std::int32_t>(directory.size()));
    VScramble(directory.data(), directory.size());
    out.insert(out.end(), directory.begin(), directory.end());
    out.insert(out.end(), contents.begin(), contents.end());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
}

// The figures' archives in a temporary game folder, the working directory
// while the program runs: velox1.dat holds 5,000 small files; velox2.dat, added
// after the index figure, one file of 1 MB, also written loose for fread.
class CVArchiveFolder {
public:
    // If mkdtemp fails, root_ stays empty and ok() returns false. Otherwise the working directory
    // moves here, which the relative "Velox/..." paths in this program rely on.
    CVArchiveFolder() {
        char pattern[] = "/tmp/velox-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        root_ = pattern;
        fs::create_directories(root_ / "Velox");
        fs::current_path(root_);
        std::vector<std::pair<std::string, std::string>> many;
        for (int i = 0; i < 5000; ++i)
            many.emplace_back("Object" + std::to_string(i) + ".adf",
                              std::string(200 + i % 300, 'x'));
        WriteArchive("Velox/velox1.dat", many);
    }
    // Closes the archives before their files are deleted and steps out of the folder before
    // removing it. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    ~CVArchiveFolder() {
        VCloseArchives();
        if (root_.empty())
            return;
        fs::current_path("/");
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // A copy would delete the same folder a second time.
    CVArchiveFolder(const CVArchiveFolder&) = delete;
    CVArchiveFolder& operator=(const CVArchiveFolder&) = delete;
    bool ok() const { return !root_.empty(); }

    // Writes the 1 MB file (once) and opens the archives again.
    std::size_t add_big_file() {
        // big_ doubles as the "already written" flag, since the benchmark library calls each
        // figure's function repeatedly.
        if (big_.empty()) {
            big_.resize(1 << 20);
            // i * 131 alone repeats every 256 bytes; the shifted term adds 1 per 512 bytes, so
            // byte 0 is 0 and byte 512 is 1.
            for (std::size_t i = 0; i < big_.size(); ++i)
                big_[i] = static_cast<char>(i * 131 + (i >> 9));
            WriteArchive("Velox/velox2.dat", {{"big.bin", big_}});
            std::FILE* loose = std::fopen("Velox/loose.bin", "wb");
            std::fwrite(big_.data(), 1, big_.size(), loose);
            std::fclose(loose);
        }
        OpenArchives();
        return big_.size();
    }

private:
    fs::path root_;
    std::string big_;
};

// Not owned: points at main's local folder, set before the figures run.
CVArchiveFolder* g_folder = nullptr;

// Must run before the two figures below: once add_big_file() has written velox2.dat, the check for
// exactly one archive no longer holds.
void archive_index_5000_ms(benchmark::State& state) {
    for (auto _ : state)
        OpenArchives();
    if (VArchiveList().size() != 1 || VArchiveList()[0]->table().size() != 5000)
        VFail(state, "the archive is not indexed with its 5,000 files");
}
BENCHMARK(archive_index_5000_ms)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void file_load_1mb_ms(benchmark::State& state) {
    // Called outside the timed loop, so writing and indexing the archives are not measured.
    const std::size_t size = g_folder->add_big_file();
    bool ok = true;
    for (auto _ : state) {
        CVFile file("Velox\\Folder0\\big.bin");
        // One failure sticks: ok stays false through the remaining passes and is reported after
        // the loop.
        ok = ok && Succeeded(file.load()) && file.size() == static_cast<int>(size);
    }
    if (!ok)
        VFail(state, "the archived file did not load whole");
}
BENCHMARK(file_load_1mb_ms)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void fread_1mb_ms(benchmark::State& state) {
    const std::size_t size = g_folder->add_big_file();
    bool ok = true;
    for (auto _ : state) {
        std::FILE* in = std::fopen("Velox/loose.bin", "rb");
        // Allocating and zeroing the buffer is part of the measured time.
        std::vector<std::uint8_t> bytes(size);
        ok = ok && in && std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
        if (in)
            std::fclose(in);
        // Keeps the compiler from treating the buffer as unused.
        benchmark::DoNotOptimize(bytes.data());
    }
    if (!ok)
        VFail(state, "the loose file did not read whole");
}
BENCHMARK(fread_1mb_ms)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // Lives until main returns, so the folder is removed only after the figures have finished.
    CVArchiveFolder folder;
    if (!folder.ok())
        return 1;
    g_folder = &folder;
    return VRunFigures(argc, argv);
}
