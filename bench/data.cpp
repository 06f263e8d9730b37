// Benchmarks of the file layer: indexing an archive of 5,000 files, loading a
// 1 MB archived file, and reading the same bytes with fread for comparison.
// Prints "name: value unit" lines; each figure is the median of several runs.
#include "Velox/files/VArchive.h"
#include "Velox/files/VFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Put(std::vector<std::uint8_t>& out, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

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
    const int folders = files.size() >= 50 ? 50 : 1;
    Record(directory, "Velox", -1, 0, folders);
    for (int f = 0; f < folders; ++f) {
        int count = 0;
        for (std::size_t i = f; i < files.size(); i += folders)
            ++count;
        Record(directory, "Folder" + std::to_string(f), -1, 0, count);
        for (std::size_t i = f; i < files.size(); i += folders) {
            const auto& [name, bytes] = files[i];
            Record(directory, name, static_cast<std::int32_t>(contents.size()),
                   static_cast<std::int32_t>(bytes.size()), 0);
            std::vector<std::uint8_t> scrambled(bytes.begin(), bytes.end());
            VScramble(scrambled.data(), scrambled.size());
            contents.insert(contents.end(), scrambled.begin(), scrambled.end());
        }
    }
    std::vector<std::uint8_t> out;
    Put(out, static_cast<std::int32_t>(VARCHIVE_MAGIC));
    Put(out, static_cast<std::int32_t>(directory.size()));
    VScramble(directory.data(), directory.size());
    out.insert(out.end(), directory.begin(), directory.end());
    out.insert(out.end(), contents.begin(), contents.end());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
}

double MedianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main() {
    char pattern[] = "/tmp/velox-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    fs::path root = pattern;
    fs::create_directories(root / "Velox");
    fs::current_path(root);
    int status = 0;

    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 5000; ++i)
        many.emplace_back("Object" + std::to_string(i) + ".adf", std::string(200 + i % 300, 'x'));
    WriteArchive("Velox/velox1.dat", many);
    double index_ms = MedianMs(20, [] { OpenArchives(); });
    if (VArchiveList().size() != 1 || VArchiveList()[0]->table().size() != 5000)
        status = 1;

    std::string big(1 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131 + (i >> 9));
    WriteArchive("Velox/velox2.dat", {{"big.bin", big}});
    std::FILE* loose = std::fopen("Velox/loose.bin", "wb");
    std::fwrite(big.data(), 1, big.size(), loose);
    std::fclose(loose);
    OpenArchives();

    double load_ms = MedianMs(200, [&] {
        CVFile file("Velox\\Folder0\\big.bin");
        if (Failed(file.load()) || file.size() != static_cast<int>(big.size()))
            status = 1;
    });
    double fread_ms = MedianMs(200, [&] {
        std::FILE* in = std::fopen("Velox/loose.bin", "rb");
        std::vector<std::uint8_t> bytes(big.size());
        if (!in || std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size())
            status = 1;
        if (in)
            std::fclose(in);
    });

    std::printf("archive_index_5000_ms: %.3f ms\n", index_ms);
    std::printf("file_load_1mb_ms: %.3f ms\n", load_ms);
    std::printf("fread_1mb_ms: %.3f ms\n", fread_ms);
    CloseArchives();
    fs::current_path("/");
    fs::remove_all(root);
    return status;
}
