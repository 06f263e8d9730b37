// Helpers shared by the tests: temporary folders and files, and the engine's
// graphics device on a hidden window.
#pragma once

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

// The engine's device (g_graphics) on a hidden window, for tests that draw
// through it. open() sets the settings' screen size to the window's and returns
// an empty string, or why the test has to be skipped (no display, no OpenGL
// 3.3). close(), also run by the destructor, destroys both and quits SDL.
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
