/*
 * Writes a sibling file, syncs and closes it, and only then renames it, so the target stays
 * untouched until the data is complete. The first failure's errno is carried through the cleanup.
 */
#include "Velox/files/VAtomicWrite.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes all of `size` bytes, going on after short writes and interruptions.
bool WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so give the caller a reason.
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

Status VWriteFileAtomic(const std::string& path, const void* bytes, std::size_t size) {
    const std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return E_FAIL;
    bool ok = WriteAll(fd, static_cast<const unsigned char*>(bytes), size) && ::fsync(fd) == 0;
    // Saved at once, because close and unlink may overwrite errno.
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return S_OK;
    if (ok)
        error = errno; // the rename failed
    ::unlink(temporary.c_str());
    errno = error;
    return E_FAIL;
}
