/*
 * Gives tests temporary folders, a cap on file size and the engine's graphics device on a hidden
 * window. CVTempDir and CVFileSizeLimit save the process state they change and put it back in
 * their destructors, so overlapping objects must end in reverse order. CVTestDevice reports a
 * failed open() as text and leaves the cleaning up to close().
 */
#include "test_util.h"

#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>

CVTempDir::CVTempDir(bool enter) : entered_(enter) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velox-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the pattern becomes the path only after
    // the call.
    if (!mkdtemp(pattern.data()))
        std::abort();
    path_ = pattern;
    if (enter) {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
}

CVTempDir::~CVTempDir() {
    // The folder is left before it is removed, so the process does not stand in a deleted
    // directory.
    if (entered_)
        std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path CVTempDir::write(std::string_view relative, std::string_view content) const {
    std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return file;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool GLRequired() {
    const char* required = std::getenv("VELOX_REQUIRE_GL");
    return required && std::string_view(required) == "1";
}

CVFileSizeLimit::CVFileSizeLimit(unsigned long bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    saved_current_ = limit.rlim_cur;
    saved_maximum_ = limit.rlim_max;
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered: an unprivileged process could not raise the hard limit again
    // afterwards.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

CVFileSizeLimit::~CVFileSizeLimit() {
    rlimit limit{saved_current_, saved_maximum_};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, saved_handler_);
}

std::string CVTestDevice::open(const char* title, int width, int height) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return std::string("no display: ") + SDL_GetError();
    g_settings.screen_width = width;
    g_settings.screen_height = height;
    // SDL reads the OpenGL attributes when it creates the window, so they are prepared first.
    CVGraphics::PrepareWindowAttributes(0);
    window_ = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_ || Failed(g_graphics.create(window_)))
        return "no OpenGL 3.3 device";
    return {};
}

void CVTestDevice::close() {
    // The device goes before its window, and both before SDL_Quit; the checks skip what open() did
    // not reach.
    if (g_graphics.created())
        g_graphics.destroy();
    if (window_)
        SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
}
