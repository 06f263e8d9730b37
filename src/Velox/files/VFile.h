// The file layer: every data file is read through CVFile, which takes a loose
// file first and otherwise the copy in the game archives (velox<N>.dat in the
// data directory, highest number first). Sounds and music are the exception:
// they are read straight from their folders.
//
// Paths are game paths (backslashes, any case); see VPath.h.
#pragma once

#include "Velox/files/VArchive.h" // OpenArchives, VCloseArchives

#include "Velox/core/VStatus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Bytes of a loaded file. Growing the buffer leaves the new bytes uninitialised:
// they are overwritten by the read at once, and zeroing a large file first would
// cost as much as a third of its load.
template <class T> struct CVUninitAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = CVUninitAllocator<U>; };
    CVUninitAllocator() = default;
    template <class U> CVUninitAllocator(const CVUninitAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using CVBytes = std::vector<std::uint8_t, CVUninitAllocator<std::uint8_t>>;

class CVFile {
public:
    CVFile(std::string_view path, bool scrambled = false);

    Status load();
    // Takes bytes already in memory in place of load() (tools, tests, fuzzing).
    void assign(const void* bytes, std::size_t n);
    const std::uint8_t* data() const { return data_.data(); }
    int size() const { return static_cast<int>(data_.size()); }

    // Sequential reads from the cursor. They never read past the data: a read
    // that would is refused (bytes are zeroed, strings empty) and failed() turns true.
    bool read(void* destination, int n);
    std::int32_t read_int();
    std::string read_string();
    bool failed() const { return failed_; }
    int cursor() const { return cursor_; }

private:
    std::string path_;
    bool scrambled_;
    CVBytes data_;
    int cursor_ = 0;
    bool failed_ = false;
};

// Writes `n` bytes to the game path `path` with VWriteFileAtomic (VAtomicWrite.h:
// a temporary file beside it renamed into place); traces and fails when it
// cannot, leaving the old file as it was.
Status VWriteFileAtomically(std::string_view path, const void* bytes, std::size_t n);

class CVFileWriter {
public:
    CVFileWriter(std::string_view path, bool scrambled = false);

    void write_int(std::int32_t value);
    void write_string(std::string_view text);
    void write(const void* bytes, std::size_t n);
    // Writes to a temporary file beside the target and renames it into place, so
    // a crash never leaves a half-written file.
    Status save();

private:
    std::string path_;
    bool scrambled_;
    std::vector<std::uint8_t> data_;
};
