// The texture manager: every texture of the game, loaded once by file name and
// shared by all parts that name it.
//
// get() returns the cached texture or reads "Velox\Textures\<name>" through the
// file layer (loose file first, then the archives), decodes it (TGA, PNG, JPG,
// BMP) and uploads it with a full mip chain. With the "DXT5" setting the texture
// is compressed at load (unless keep_format) when the driver takes S3TC
// textures; without them it is loaded uncompressed, which is traced once
// ("DXT5 textures are not supported: loading them uncompressed"). With
// "LowTex" the largest mip level is skipped (unless full_detail). A texture
// that cannot be read or decoded is traced and get() returns null; the failure
// is remembered so the trace is not repeated every frame.
//
// Interface art (interface elements, font pages, the lens flare) is loaded with
// keep_format and full_detail. The manager remembers the form each name was
// first asked for, so a later get() of that name with the defaults (a draw)
// loads it in the same form; and the game's unload at a level's start and end
// (unload_all(true)) keeps the textures loaded with keep_format: the screens
// that use them live for the whole run, and each level draws them again.
//
// The manager lives inside the graphics device (VGraphics.h): VTextures() is
// null while no device exists. Names are compared byte for byte. Textures are
// owned by the manager and stay valid until unload_all() or the device's end.
#pragma once

#include "Velox/core/VNameMap.h"
#include "Velox/core/VStatus.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct CVTexture {
    std::string name;
    int width = 0;
    int height = 0;
    bool compressed = false;    // stored as DXT5
    int base_level = 0;         // 1 when LowTex skipped the largest level
    bool interface_art = false; // loaded with keep_format
    std::uint32_t id = 0;       // renderer handle
};

class CVTextureManager {
public:
    CVTextureManager();
    ~CVTextureManager();
    CVTextureManager(const CVTextureManager&) = delete;
    CVTextureManager& operator=(const CVTextureManager&) = delete;

    CVTexture* get(std::string_view name, bool keep_format = false, bool full_detail = false);
    // A texture made from RGBA pixels (render targets, generated pictures);
    // replaces one of the same name.
    CVTexture* create_rgba(std::string_view name, int width, int height, const std::uint8_t* rgba);
    CVTexture* find(std::string_view name) const;
    std::size_t count() const { return textures_.size(); }
    // Whether the driver takes S3TC (DXT5) textures, asked when the manager is
    // made (with the device's context current). Tests set it to take the
    // uncompressed path of a driver without them.
    bool compression_supported() const { return compression_supported_; }
    void set_compression_supported(bool supported) { compression_supported_ = supported; }
    // Traces "%d textures found in memory\n", frees every texture (but the
    // interface art with `keep_interface_art`, see above), then traces
    // "textures unloaded from memory successfully\n".
    void unload_all(bool keep_interface_art = false);

private:
    CVNameMap<std::unique_ptr<CVTexture>> textures_;
    CVNameMap<bool> failed_;
    // The form a name was first asked for: bit 0 keep_format, bit 1 full_detail.
    CVNameMap<std::uint8_t> forms_;
    bool compression_supported_ = false;
    bool immutable_storage_ = false; // glTexStorage2D available
    bool fallback_traced_ = false;
};

// Decodes a picture file held in memory (TGA, PNG, JPG, BMP) into RGBA rows
// (top row first), at most 16384 pixels a side and 16384 pixels for each byte
// of the file. Bounds-checked: false (and nothing written) for data that is not
// such a picture.
bool VDecodeImage(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& rgba,
                  int& width, int& height);

// As VDecodeImage, left in the decoder's own buffer instead of copied into a
// vector (width x height x 4 bytes); null for data that is not such a picture.
struct CVFreeDecodedImage {
    void operator()(std::uint8_t* pixels) const;
};
using CVDecodedImage = std::unique_ptr<std::uint8_t[], CVFreeDecodedImage>;
CVDecodedImage VDecodeImagePixels(const std::uint8_t* data, std::size_t size, int& width,
                                  int& height);

// The device's texture manager, or null without a device.
CVTextureManager* VTextures();
