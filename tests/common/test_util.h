// Helpers shared by the tests: temporary folders and files, and the engine's
// graphics device on a hidden window.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

// A fresh folder under the system's temporary folder, removed with its contents
// when the object goes away. While `enter` is set it is the working directory.
class CVTempDir {
public:
    explicit CVTempDir(bool enter = false);
    ~CVTempDir();
    CVTempDir(const CVTempDir&) = delete;
    CVTempDir& operator=(const CVTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes `content` to the relative path, creating folders on the way.
    std::filesystem::path write(std::string_view relative, std::string_view content) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
    bool entered_;
};

std::string ReadWholeFile(const std::filesystem::path& path);

// While alive, no file of the process can grow beyond `bytes` (a disk that is
// full): a write past it fails with EFBIG instead of stopping the process.
class CVFileSizeLimit {
public:
    explicit CVFileSizeLimit(unsigned long bytes);
    ~CVFileSizeLimit();
    CVFileSizeLimit(const CVFileSizeLimit&) = delete;
    CVFileSizeLimit& operator=(const CVFileSizeLimit&) = delete;

private:
    unsigned long saved_current_, saved_maximum_; // the limit before
    void (*saved_handler_)(int);
};

struct SDL_Window;

// True when VELOX_REQUIRE_GL=1: a test that needs an OpenGL device fails
// without one instead of skipping (scripts/test sets it, so a broken display in
// CI cannot leave the suite green).
bool GLRequired();

// Leaves the current test (or its SetUp) because there is no OpenGL device,
// saying why: skipped on a developer's machine without a display, failed when
// GLRequired().
#define VELOX_NO_GL_DEVICE(why)                                                                    \
    do {                                                                                           \
        if (GLRequired())                                                                          \
            FAIL() << (why) << " (VELOX_REQUIRE_GL=1: a device is required)";                      \
        GTEST_SKIP() << (why);                                                                     \
    } while (false)

// The engine's device (g_graphics) on a hidden window, for tests that draw
// through it. open() sets the settings' screen size to the window's and returns
// an empty string, or why there is no device (no display, no OpenGL 3.3: give it
// to VELOX_NO_GL_DEVICE). close(), also run by the destructor, destroys both and
// quits SDL.
class CVTestDevice {
public:
    CVTestDevice() = default;
    ~CVTestDevice() { close(); }
    CVTestDevice(const CVTestDevice&) = delete;
    CVTestDevice& operator=(const CVTestDevice&) = delete;

    std::string open(const char* title, int width, int height);
    void close();

private:
    SDL_Window* window_ = nullptr;
};
