// The file layer: loose files first, then the archives, highest number first.
//
// A loose file is read whole from the lower-cased game path resolved on disk;
// with the scrambled flag its bytes are unscrambled from key position 0.
// Archived contents are always unscrambled. Files written by CVFileWriter are
// raw bytes, scrambled when asked, written to "<target>.tmp" and renamed.
//
// Sequential reads (read, read_int, read_string) decode from the loaded bytes:
// an int32 is 4 bytes little-endian, a string is an int32 length followed by
// that many bytes. A read that would pass the end is refused and sets failed().
#include "Velox/files/VFile.h"

#include "Velox/core/VLoadCounters.h"
#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VArchive.h"
#include "Velox/files/VAtomicWrite.h"
#include "Velox/files/VPath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class CVLooseResult { Missing, Loaded, Failed };

CVLooseResult ReadLoose(const std::string& path, bool scrambled, CVBytes& data) {
    std::FILE* file = std::fopen(VResolvePath(path).c_str(), "rb");
    if (!file)
        return CVLooseResult::Missing;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file); // a folder of that name is no file
        return CVLooseResult::Missing;
    }
    if (info.st_size > INT_MAX) {
        VTrace("Unknown error in file - %s\n", path.c_str());
        std::fclose(file);
        return CVLooseResult::Failed;
    }
    data.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = std::fread(data.data(), 1, data.size(), file);
    std::fclose(file);
    if (got != data.size()) {
        VTrace("Unknown error in file - %s\n", path.c_str());
        data.resize(got);
        return CVLooseResult::Failed;
    }
    if (scrambled)
        VUnscramble(data.data(), data.size());
    return CVLooseResult::Loaded;
}

} // namespace

CVFile::CVFile(std::string_view path, bool scrambled)
    : path_(VLower(path)), scrambled_(scrambled) {}

Status CVFile::load() {
    VCountLoad(VLoadKind::File, path_);
    data_.clear();
    cursor_ = 0;
    failed_ = false;
    switch (ReadLoose(path_, scrambled_, data_)) {
    case CVLooseResult::Loaded:
        return S_OK;
    case CVLooseResult::Failed:
        return E_FAIL;
    case CVLooseResult::Missing:
        break;
    }

    Status result = E_FAIL;
    for (const auto& archive : VArchiveList()) {
        const CVArchiveEntry* entry = archive->find(path_);
        if (!entry)
            continue;
        data_.resize(static_cast<std::size_t>(entry->size));
        if (archive->copy_entry(*entry, data_.data()))
            return S_OK;
        int fd = open(VResolvePath(archive->path()).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            VTrace("File - %s not found\n", "Velox\\Velox.dat");
            continue;
        }
        // Not mapped: one positioned read of the whole entry, then one pass to
        // unscramble it.
        std::size_t got = 0;
        while (got < data_.size()) {
            ssize_t n = pread(fd, data_.data() + got, data_.size() - got,
                              static_cast<off_t>(entry->position) + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        close(fd);
        VUnscramble(data_.data(), got);
        data_.resize(got); // an archive shortened since start-up: keep what was read
        return got == static_cast<std::size_t>(entry->size) ? S_OK : E_FAIL;
    }
    return result;
}

void CVFile::assign(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    data_.assign(p, p + std::min<std::size_t>(n, INT_MAX));
    cursor_ = 0;
    failed_ = false;
}

bool CVFile::read(void* destination, int n) {
    if (n <= 0)
        return n == 0;
    if (n > size() - cursor_) {
        std::memset(destination, 0, static_cast<std::size_t>(n));
        failed_ = true;
        return false;
    }
    std::memcpy(destination, data_.data() + cursor_, static_cast<std::size_t>(n));
    cursor_ += n;
    return true;
}

std::int32_t CVFile::read_int() {
    std::uint8_t bytes[4];
    if (!read(bytes, 4))
        return 0;
    return static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                     std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
}

std::string CVFile::read_string() {
    std::int32_t length = read_int();
    if (failed_ || length < 0 || length > size() - cursor_) {
        failed_ = true;
        return {};
    }
    std::string text(reinterpret_cast<const char*>(data_.data() + cursor_), length);
    cursor_ += length;
    return text;
}

CVFileWriter::CVFileWriter(std::string_view path, bool scrambled)
    : path_(path), scrambled_(scrambled) {}

void CVFileWriter::write(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    data_.insert(data_.end(), p, p + n);
}

void CVFileWriter::write_int(std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    std::uint8_t bytes[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                             std::uint8_t(v >> 24)};
    write(bytes, 4);
}

void CVFileWriter::write_string(std::string_view text) {
    write_int(static_cast<std::int32_t>(text.size()));
    write(text.data(), text.size());
}

Status CVFileWriter::save() {
    std::vector<std::uint8_t> bytes = data_;
    if (scrambled_)
        VScramble(bytes.data(), bytes.size());
    return VWriteFileAtomically(path_, bytes.data(), bytes.size());
}

Status VWriteFileAtomically(std::string_view path, const void* bytes, std::size_t n) {
    std::string target = VResolvePath(path);
    if (Failed(VWriteFileAtomic(target, bytes, n))) {
        VTrace("Can't write file - %s\n", target.c_str());
        return E_FAIL;
    }
    return S_OK;
}
