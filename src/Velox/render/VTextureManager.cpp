// Textures: picture files decoded with stb_image (TGA, PNG, JPG, BMP; anything
// else, or a truncated picture, is refused by the decoder) into RGBA and
// uploaded with a full mip chain. With DXT5 each level is compressed on the CPU
// (stb_dxt, 4 x 4 blocks, edges padded by repeating the last row and column)
// and uploaded as S3TC; with LowTex the largest level is skipped by starting the
// texture at level 1.
#include "Velox/render/VTextureManager.h"

#include "Velox/core/VLoadCounters.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VFile.h"

#include <epoxy/gl.h>
#include <stb/stb_dxt.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The largest side of a texture.
constexpr int kMaxSide = 16384;

// Bits of a remembered form (CVTextureManager::forms_).
constexpr std::uint8_t kKeepFormat = 1;
constexpr std::uint8_t kFullDetail = 2;
// Pixels a picture may claim for each byte of its file. No format textures come
// in packs more than that (the most is a flat one-bit PNG: deflate's best is
// about 1,032 bytes to one, a byte holds 8 pixels; an RLE TGA packet is 128
// pixels in 2 or more bytes): a few bytes that claim a picture of millions of
// pixels are a damaged or hostile file that would keep the decoder busy for
// seconds and take gigabytes.
constexpr std::uint64_t kMaxPixelsPerByte = 16384;

// The decoder knows more formats than textures come in: pictures that start
// like a GIF, PSD, HDR, PNM or PIC file are refused before it sees them (no
// TGA starts like that: their second byte would be an unknown colour-map type).
bool OtherFormat(const std::uint8_t* data, std::size_t size) {
    static const std::string_view kSignatures[] = {
        "GIF8", "8BPS", "#?", "P5", "P6", std::string_view("\x53\x80\xF6\x34", 4)};
    std::string_view start(reinterpret_cast<const char*>(data), size);
    for (std::string_view signature : kSignatures)
        if (start.starts_with(signature))
            return true;
    return false;
}

// Debian 12's stb_image (2.27) trusts the code counts of a JPEG's Huffman
// tables: a table of more than 256 codes (no sound file has one) writes past
// the decoder's arrays. Such a picture is refused before the decoder sees it.
// The walk is the decoder's: a segment is skipped by its length, the bytes
// between segments (entropy-coded data, junk) one by one up to the next marker,
// and every table of every "define Huffman table" segment is checked; bytes
// past the end read as 0, as in the decoder. Like every marker, the start of
// the picture may follow any number of 0xFF fill bytes.
bool HuffmanTablesFit(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 1;
    while (at < size && data[at] == 0xFF)
        ++at;
    if (size < 2 || data[0] != 0xFF || at == size || data[at] != 0xD8)
        return true; // not a JPEG
    auto byte = [&](std::size_t i) -> std::size_t { return i < size ? data[i] : 0; };
    ++at;
    while (at + 1 < size) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        while (at + 1 < size && data[at + 1] == 0xFF) // fill bytes
            ++at;
        std::size_t marker = byte(at + 1);
        at += 2;
        // No length: a stuffed zero, TEM, the restarts, start and end of image.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9))
            continue;
        std::size_t length = byte(at) << 8 | byte(at + 1);
        if (marker == 0xC4) {
            // Each table: its class and number, 16 code counts, the codes.
            for (std::size_t table = at + 2; table < at + length;) {
                std::size_t codes = 0;
                for (std::size_t i = 1; i <= 16; ++i)
                    codes += byte(table + i);
                if (codes > 256)
                    return false;
                table += 17 + codes;
            }
        }
        at += length;
    }
    return true;
}

} // namespace

void CVFreeDecodedImage::operator()(std::uint8_t* pixels) const {
    stbi_image_free(pixels);
}

CVDecodedImage VDecodeImagePixels(const std::uint8_t* data, std::size_t size, int& width,
                                  int& height) {
    if (!data || size == 0 || size > static_cast<std::size_t>(INT_MAX) || OtherFormat(data, size) ||
        !HuffmanTablesFit(data, size))
        return nullptr;
    int w = 0, h = 0, channels = 0;
    // The size first: a header that claims a huge picture is refused before the
    // decoder allocates for it.
    if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels) || w <= 0 ||
        h <= 0 || w > kMaxSide || h > kMaxSide ||
        std::uint64_t(w) * std::uint64_t(h) > kMaxPixelsPerByte * size)
        return nullptr;
    CVDecodedImage pixels(
        stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4));
    if (!pixels || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return nullptr;
    width = w;
    height = h;
    return pixels;
}

bool VDecodeImage(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& rgba,
                  int& width, int& height) {
    int w = 0, h = 0;
    CVDecodedImage pixels = VDecodeImagePixels(data, size, w, h);
    if (!pixels)
        return false;
    rgba.assign(pixels.get(), pixels.get() + std::size_t(w) * std::size_t(h) * 4);
    width = w;
    height = h;
    return true;
}

namespace {

// The next mip level: a 2 x 2 box filter (a 1-wide side stays 1).
void HalveLevel(const std::uint8_t* in, int w, int h, std::vector<std::uint8_t>& out, int& ow,
                int& oh) {
    ow = std::max(w / 2, 1);
    oh = std::max(h / 2, 1);
    out.resize(std::size_t(ow) * std::size_t(oh) * 4);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        int sx = std::min(x * 2 + dx, w - 1), sy = std::min(y * 2 + dy, h - 1);
                        sum += in[(std::size_t(sy) * w + sx) * 4 + c];
                    }
                out[(std::size_t(y) * ow + x) * 4 + c] = static_cast<std::uint8_t>(sum / 4);
            }
}

void CompressDxt5(const std::uint8_t* rgba, int w, int h, std::vector<std::uint8_t>& out) {
    int bw = (w + 3) / 4, bh = (h + 3) / 4;
    out.resize(std::size_t(bw) * std::size_t(bh) * 16);
    unsigned char block[64];
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    int sx = std::min(bx * 4 + x, w - 1), sy = std::min(by * 4 + y, h - 1);
                    std::memcpy(block + (y * 4 + x) * 4, &rgba[(std::size_t(sy) * w + sx) * 4], 4);
                }
            stb_compress_dxt_block(&out[(std::size_t(by) * bw + bx) * 16], block, 1,
                                   STB_DXT_NORMAL);
        }
}

// Uploads the picture with its whole mip chain. With `immutable` the chain is
// allocated once (glTexStorage2D) and each level copied into it: a driver that
// keeps system-memory textures (llvmpipe) otherwise holds every level uploaded
// one by one in a buffer of its own beside the finished texture, 1.75 times the
// memory in all.
GLuint Upload(const std::uint8_t* rgba, int width, int height, bool dxt5, bool immutable,
              int& levels) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int count = 1;
    for (int w = width, h = height; w > 1 || h > 1; w = std::max(w / 2, 1), h = std::max(h / 2, 1))
        ++count;
    if (immutable)
        glTexStorage2D(GL_TEXTURE_2D, count, dxt5 ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : GL_RGBA8,
                       width, height);
    // The picture itself is the largest level; the smaller ones are built in
    // two buffers taken in turn.
    const std::uint8_t* level = rgba;
    std::vector<std::uint8_t> halves[2], compressed;
    int w = width, h = height;
    levels = 0;
    for (;;) {
        if (dxt5) {
            CompressDxt5(level, w, h, compressed);
            if (immutable)
                glCompressedTexSubImage2D(
                    GL_TEXTURE_2D, levels, 0, 0, w, h, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
                    static_cast<GLsizei>(compressed.size()), compressed.data());
            else
                glCompressedTexImage2D(GL_TEXTURE_2D, levels, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, w,
                                       h, 0, static_cast<GLsizei>(compressed.size()),
                                       compressed.data());
        } else if (immutable) {
            glTexSubImage2D(GL_TEXTURE_2D, levels, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, level);
        } else {
            glTexImage2D(GL_TEXTURE_2D, levels, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level);
        }
        ++levels;
        if (w == 1 && h == 1)
            break;
        int nw = 0, nh = 0;
        std::vector<std::uint8_t>& next = halves[levels % 2];
        HalveLevel(level, w, h, next, nw, nh);
        level = next.data();
        w = nw;
        h = nh;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return id;
}

} // namespace

CVTextureManager::CVTextureManager()
    : compression_supported_(epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc")),
      immutable_storage_(epoxy_gl_version() >= 42 ||
                         epoxy_has_gl_extension("GL_ARB_texture_storage")) {}

CVTextureManager::~CVTextureManager() {
    for (auto& [name, texture] : textures_)
        if (texture->id)
            glDeleteTextures(1, &texture->id);
}

CVTexture* CVTextureManager::find(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second.get();
}

CVTexture* CVTextureManager::get(std::string_view name, bool keep_format, bool full_detail) {
    if (CVTexture* texture = find(name))
        return texture;
    if (failed_.find(name) != failed_.end())
        return nullptr;
    std::string key(name);
    if (auto form = forms_.find(key); form != forms_.end()) {
        keep_format = keep_format || (form->second & kKeepFormat);
        full_detail = full_detail || (form->second & kFullDetail);
    } else {
        forms_.emplace(key, static_cast<std::uint8_t>((keep_format ? kKeepFormat : 0) |
                                                      (full_detail ? kFullDetail : 0)));
    }
    VCountLoad(VLoadKind::Texture, key);
    CVFile file("Velox\\Textures\\" + key);
    if (Failed(file.load())) {
        VTrace("can't load \"%s\" texture\n", key.c_str());
        failed_.emplace(key, true);
        return nullptr;
    }
    int width = 0, height = 0;
    CVDecodedImage rgba =
        VDecodeImagePixels(file.data(), static_cast<std::size_t>(file.size()), width, height);
    if (!rgba) {
        VTrace("texture %s not found\n", key.c_str());
        failed_.emplace(key, true);
        return nullptr;
    }
    auto texture = std::make_unique<CVTexture>();
    texture->name = key;
    texture->width = width;
    texture->height = height;
    texture->compressed = g_settings.dxt5 && !keep_format;
    texture->interface_art = keep_format;
    if (texture->compressed && !compression_supported_) {
        texture->compressed = false;
        if (!fallback_traced_)
            VTrace("DXT5 textures are not supported: loading them uncompressed\n");
        fallback_traced_ = true;
    }
    int levels = 0;
    texture->id =
        Upload(rgba.get(), width, height, texture->compressed, immutable_storage_, levels);
    if (g_settings.low_tex && !full_detail && levels > 1) {
        texture->base_level = 1;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 1);
    }
    if (g_settings.anisotropy >= 2 && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        static_cast<float>(g_settings.anisotropy));
    glBindTexture(GL_TEXTURE_2D, 0);
    CVTexture* raw = texture.get();
    textures_.emplace(key, std::move(texture));
    return raw;
}

CVTexture* CVTextureManager::create_rgba(std::string_view name, int width, int height,
                                         const std::uint8_t* rgba) {
    if (width <= 0 || height <= 0 || !rgba)
        return nullptr;
    std::string key(name);
    VCountLoad(VLoadKind::Texture, key);
    auto texture = std::make_unique<CVTexture>();
    texture->name = key;
    texture->width = width;
    texture->height = height;
    int levels = 0;
    texture->id = Upload(rgba, width, height, false, immutable_storage_, levels);
    glBindTexture(GL_TEXTURE_2D, 0);
    CVTexture* raw = texture.get();
    if (auto old = textures_.find(key); old != textures_.end()) {
        // Parts keep pointing at the record: replace its contents in place.
        glDeleteTextures(1, &old->second->id);
        *old->second = *texture;
        return old->second.get();
    }
    textures_.emplace(key, std::move(texture));
    failed_.erase(key);
    return raw;
}

void CVTextureManager::unload_all(bool keep_interface_art) {
    VTrace("%d textures found in memory\n", static_cast<int>(textures_.size()));
    for (auto it = textures_.begin(); it != textures_.end();) {
        CVTexture& texture = *it->second;
        if (keep_interface_art && texture.interface_art) {
            ++it;
            continue;
        }
        if (texture.id)
            glDeleteTextures(1, &texture.id);
        it = textures_.erase(it);
    }
    failed_.clear();
    VTrace("textures unloaded from memory successfully\n");
}
