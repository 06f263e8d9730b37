// Helpers shared by the tests: temporary folders and files.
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
