/*
 * Draws shapes, text and blur into a buffer of float RGBA pixels and encodes it as TGA, PNG or
 * JPG. Most shapes only build a signed distance function and a bounding box; fill_sdf() turns the
 * distance at each pixel centre into coverage and passes it to blend() or add(). Those two, like
 * pixel() and set(), check bounds themselves, so shapes, text and pasted images may hang over the
 * border. Colours are stored straight, not multiplied by alpha, which is why blend() and blur()
 * weight by alpha and divide it out again. Text takes the same path: FreeType renders a glyph to
 * coverage and blend() lays it down. The noise functions touch no image and depend on their
 * arguments alone.
 */
#include "kit/VForgeImage.h"

#include "Velox/files/VAtomicWrite.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Rounds to nearest instead of truncating: 0.5 gives 127.5 and so 128.
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Hash of a lattice point and a seed to 0..1.
float Lattice(int x, int y, std::uint32_t seed) {
    // The casts to unsigned make negative coordinates wrap in a defined way, so the same point and
    // seed give the same value at each call.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    // The shifts fold high bits into the low ones, which matters because only the low 24 bits are
    // kept below. A float holds 24 bits exactly, so both 0 and 1 can be reached.
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

} // namespace

// `t` is not clamped: values outside 0..1 extrapolate past `a` or `b`. Alpha is mixed like the
// other channels and does not weight them.
CVColor MixColor(const CVColor& a, const CVColor& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Takes '#' and six or eight hex digits in either case; any other text gives a default CVColor,
// with no error reported. "#FF8000" becomes 1, 128/255 (about 0.502), 0 and alpha 1.
CVColor ParseColor(std::string_view text) {
    if (text.size() != 7 && text.size() != 9)
        return {};
    if (text[0] != '#')
        return {};
    float channel[4] = {0, 0, 0, 1};
    // Runs three times for 7 characters and four times for 9, so without an alpha pair channel[3]
    // keeps its initial 1.
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        int hi = HexDigit(text[1 + i * 2]), lo = HexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0)
            return {};
        channel[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {channel[0], channel[1], channel[2], channel[3]};
}

CVImage::CVImage(int width, int height, CVColor fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

// Reading outside the image gives transparent black, which crop() relies on for areas beyond the
// border.
CVColor CVImage::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return {0, 0, 0, 0};
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void CVImage::set(int x, int y, const CVColor& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
}

// "Source over" for straight colours. White at alpha 0.5 over opaque black gives sa 0.5, oa 1 and
// grey 0.5; over a fully transparent pixel the result is the source colour itself with alpha sa.
void CVImage::blend(int x, int y, const CVColor& c, float alpha) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    CVColor& d = pixels_[static_cast<std::size_t>(y) * width_ + x];
    float sa = Clamp01(c.a * alpha);
    if (sa <= 0)
        return;
    float oa = sa + d.a * (1 - sa);
    if (oa <= 0) {
        d = {0, 0, 0, 0};
        return;
    }
    // Both colours are weighted by their share of alpha, and dividing by oa makes the sum straight
    // again. Without the division, colours over transparent ground would come out too dark.
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
}

// Adds light: the colour is summed onto the stored one whatever the pixel's alpha, and alpha grows
// as in blend(). Each channel saturates on its own (0.8 + 0.5 * 0.6 stops at 1), so repeated
// adding drifts towards white.
void CVImage::add(int x, int y, const CVColor& c, float alpha) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    CVColor& d = pixels_[static_cast<std::size_t>(y) * width_ + x];
    float k = Clamp01(c.a * alpha);
    d.r = Clamp01(d.r + c.r * k);
    d.g = Clamp01(d.g + c.g * k);
    d.b = Clamp01(d.b + c.b * k);
    d.a = Clamp01(d.a + k * (1 - d.a));
}

// x1 and y1 are exclusive. `distance` is in pixels, negative inside the shape, and is called only
// for pixels of the box that lie in the image.
void CVImage::fill_sdf(int x0, int y0, int x1, int y1,
                       const std::function<float(float, float)>& distance, const CVColor& c,
                       bool additive) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, height_);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // A ramp one pixel wide across the outline smooths the edge: distance -0.5 gives full
            // coverage, 0 gives half and 0.5 gives none.
            float coverage = Clamp01(0.5f - distance(x + 0.5f, y + 0.5f));
            if (coverage <= 0)
                continue;
            if (additive)
                add(x, y, c, coverage);
            else
                blend(x, y, c, coverage);
        }
}

namespace {
// Measures to a box shrunk by r on each side, then subtracts r, which rounds the corners. For a 10
// x 6 box at the origin with r 2, the point (11, 3) has qx 3 and qy -1, so the distance is 3 - 2 =
// 1. r should not exceed half the shorter side, or the shrunk box gets a negative size.
float RoundedBox(float px, float py, float x, float y, float w, float h, float r) {
    float cx = x + w / 2, cy = y + h / 2;
    float qx = std::fabs(px - cx) - (w / 2 - r), qy = std::fabs(py - cy) - (h / 2 - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
} // namespace

// Edges on whole coordinates come out sharp, since the nearest pixel centres lie half a pixel to
// either side; fractional edges are smoothed.
void CVImage::fill_rect(float x, float y, float w, float h, const CVColor& c) {
    rounded_rect(x, y, w, h, 0, c);
}

// The box is widened because the ramp reaches half a pixel past the outline, the casts drop
// fractions and the upper bounds are exclusive. The other shapes pad theirs for the same reason.
void CVImage::rounded_rect(float x, float y, float w, float h, float radius, const CVColor& c) {
    fill_sdf(
        static_cast<int>(x) - 1, static_cast<int>(y) - 1, static_cast<int>(x + w) + 2,
        static_cast<int>(y + h) + 2,
        [=](float px, float py) { return RoundedBox(px, py, x, y, w, h, radius); }, c);
}

void CVImage::rounded_frame(float x, float y, float w, float h, float radius, float t,
                            const CVColor& c) {
    fill_sdf(
        static_cast<int>(x) - 1, static_cast<int>(y) - 1, static_cast<int>(x + w) + 2,
        static_cast<int>(y + h) + 2,
        [=](float px, float py) {
            float d = RoundedBox(px, py, x, y, w, h, radius);
            // Keeps what is inside the outline but not deeper than t, so the frame grows inwards.
            // With t 2, d = -1 gives -1 (covered) and d = -3 gives 1 (empty).
            return std::max(d, -d - t);
        },
        c);
}

void CVImage::disc(float cx, float cy, float r, const CVColor& c, bool additive) {
    fill_sdf(
        static_cast<int>(cx - r) - 1, static_cast<int>(cy - r) - 1, static_cast<int>(cx + r) + 2,
        static_cast<int>(cy + r) + 2,
        [=](float px, float py) { return std::hypot(px - cx, py - cy) - r; }, c, additive);
}

// The stroke is centred on the radius, from r - t/2 to r + t/2.
void CVImage::ring(float cx, float cy, float r, float t, const CVColor& c) {
    fill_sdf(
        static_cast<int>(cx - r - t) - 1, static_cast<int>(cy - r - t) - 1,
        static_cast<int>(cx + r + t) + 2, static_cast<int>(cy + r + t) + 2,
        [=](float px, float py) { return std::fabs(std::hypot(px - cx, py - cy) - r) - t / 2; }, c);
}

// Angles are radians from 0 at the top, growing clockwise, with a0 <= a1. A span that passes over
// the top takes two calls, because angles start again at 0 there.
void CVImage::arc(float cx, float cy, float r, float t, float a0, float a1, const CVColor& c) {
    fill_sdf(
        static_cast<int>(cx - r - t) - 1, static_cast<int>(cy - r - t) - 1,
        static_cast<int>(cx + r + t) + 2, static_cast<int>(cy + r + t) + 2,
        [=](float px, float py) {
            // The swapped arguments and the negated y (rows grow downwards) put 0 at the top and a
            // quarter turn at the right. atan2 returns -pi..pi, so the left half is shifted up by
            // a full turn.
            float angle = std::atan2(px - cx, -(py - cy));
            if (angle < 0)
                angle += 6.2831853f;
            float d = std::fabs(std::hypot(px - cx, py - cy) - r) - t / 2;
            // A distance of 2 means no coverage, so the ends of the arc are cut hard while its
            // inner and outer edges are smoothed.
            if (angle < a0 || angle > a1)
                return 2.0f;
            return d;
        },
        c);
}

void CVImage::line(float x0, float y0, float x1, float y1, float t, const CVColor& c) {
    float minx = std::min(x0, x1) - t, maxx = std::max(x0, x1) + t;
    float miny = std::min(y0, y1) - t, maxy = std::max(y0, y1) + t;
    float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    fill_sdf(
        static_cast<int>(minx) - 1, static_cast<int>(miny) - 1, static_cast<int>(maxx) + 2,
        static_cast<int>(maxy) + 2,
        [=](float px, float py) {
            // Position of the nearest point on the segment, 0 at the start and 1 at the end. The
            // clamp gives the line round ends of radius t/2; a line of no length becomes a dot
            // instead of dividing by zero.
            float k =
                len2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0f, 1.0f) : 0.0f;
            return std::hypot(px - (x0 + k * dx), py - (y0 + k * dy)) - t / 2;
        },
        c);
}

// `xy` holds x, y pairs; fewer than three points draw nothing. The fill is the overlap of the
// inner sides of all edges, so the points should form a convex outline, in either winding.
void CVImage::polygon(const std::vector<float>& xy, const CVColor& c) {
    std::size_t n = xy.size() / 2;
    if (n < 3)
        return;
    float minx = xy[0], maxx = xy[0], miny = xy[1], maxy = xy[1];
    float area = 0;
    for (std::size_t i = 0; i < n; ++i) {
        minx = std::min(minx, xy[i * 2]);
        maxx = std::max(maxx, xy[i * 2]);
        miny = std::min(miny, xy[i * 2 + 1]);
        maxy = std::max(maxy, xy[i * 2 + 1]);
        std::size_t j = (i + 1) % n;
        // Shoelace sum, twice the signed area. Only its sign is used, to tell the winding so that
        // the inside comes out negative for both directions.
        area += xy[i * 2] * xy[j * 2 + 1] - xy[j * 2] * xy[i * 2 + 1];
    }
    float sign = area >= 0 ? 1.0f : -1.0f;
    fill_sdf(
        static_cast<int>(minx) - 1, static_cast<int>(miny) - 1, static_cast<int>(maxx) + 2,
        static_cast<int>(maxy) + 2,
        [&, sign](float px, float py) {
            // Largest signed distance to the edge lines: negative inside a convex polygon.
            float d = -1e9f;
            for (std::size_t i = 0; i < n; ++i) {
                std::size_t j = (i + 1) % n;
                float ex = xy[j * 2] - xy[i * 2], ey = xy[j * 2 + 1] - xy[i * 2 + 1];
                float len = std::hypot(ex, ey);
                // A repeated point makes an edge without direction, which would divide by zero.
                if (len <= 0)
                    continue;
                // Signed distance to the edge's line. In the square (0,0), (10,0), (10,10), (0,10)
                // the area is positive, and the point (5, 1) gives cross 1 for the first edge,
                // hence -1: one pixel inside.
                float cross = (ex * (py - xy[i * 2 + 1]) - ey * (px - xy[i * 2])) / len;
                d = std::max(d, -cross * sign);
            }
            return d;
        },
        c);
}

// Strength is (1 - d)^power, with d running from 0 at the centre to 1 at the rim: halfway out,
// power 2 leaves 0.25. A higher power draws the light closer to the centre.
void CVImage::glow(float cx, float cy, float r, const CVColor& c, float power, bool additive) {
    int x0 = std::max(0, static_cast<int>(cx - r)),
        x1 = std::min(width_, static_cast<int>(cx + r) + 1);
    int y0 = std::max(0, static_cast<int>(cy - r)),
        y1 = std::min(height_, static_cast<int>(cy + r) + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
            if (d >= 1)
                continue;
            float k = std::pow(1 - d, power);
            if (additive)
                add(x, y, c, k);
            else
                blend(x, y, c, k);
        }
}

// A box blur down the columns, then along the rows; repeated passes come close to a Gaussian. The
// cost grows with the radius, as each window is summed afresh.
void CVImage::blur(int radius, int passes) {
    if (radius <= 0)
        return;
    std::vector<CVColor> line;
    for (int pass = 0; pass < passes; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            int count = horizontal ? height_ : width_;
            int length = horizontal ? width_ : height_;
            line.resize(static_cast<std::size_t>(length));
            for (int k = 0; k < count; ++k) {
                auto at = [&](int i) -> CVColor& {
                    // Positions past the border repeat the edge pixel, so the window always holds
                    // 2 * radius + 1 samples.
                    i = std::clamp(i, 0, length - 1);
                    return horizontal ? pixels_[static_cast<std::size_t>(k) * width_ + i]
                                      : pixels_[static_cast<std::size_t>(i) * width_ + k];
                };
                // Blur premultiplied colour so transparent pixels do not darken edges.
                for (int i = 0; i < length; ++i) {
                    CVColor sum{0, 0, 0, 0};
                    for (int j = -radius; j <= radius; ++j) {
                        const CVColor& p = at(i + j);
                        sum.r += p.r * p.a;
                        sum.g += p.g * p.a;
                        sum.b += p.b * p.a;
                        sum.a += p.a;
                    }
                    // The sums wait here until the whole line has been read; writing them back at
                    // once would feed blurred pixels into the next windows.
                    line[static_cast<std::size_t>(i)] = sum;
                }
                float n = static_cast<float>(2 * radius + 1);
                for (int i = 0; i < length; ++i) {
                    CVColor s = line[static_cast<std::size_t>(i)];
                    CVColor out{0, 0, 0, s.a / n};
                    // Colour is divided by the summed alpha, alpha by the window size. With radius
                    // 1, one opaque red pixel beside two transparent ones stays pure red at alpha
                    // 1/3.
                    if (s.a > 0)
                        out = {s.r / s.a, s.g / s.a, s.b / s.a, s.a / n};
                    at(i) = out;
                }
            }
        }
    }
}

void CVImage::draw(const CVImage& source, int x, int y) {
    for (int sy = 0; sy < source.height(); ++sy)
        for (int sx = 0; sx < source.width(); ++sx)
            blend(x + sx, y + sy, source.pixel(sx, sy));
}

// The result is always w x h; parts beyond this image are transparent.
CVImage CVImage::crop(int x, int y, int w, int h) const {
    CVImage out(w, h);
    for (int sy = 0; sy < h; ++sy)
        for (int sx = 0; sx < w; ++sx)
            out.set(sx, sy, pixel(x + sx, y + sy));
    return out;
}

// The last four characters of the path choose the format, in any case. Another extension leaves
// `ok` at 0 and ends in the same message and `false` as a failed write.
bool CVImage::save(const std::string& path) const {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width_) * height_ * 4);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        bytes[i * 4 + 0] = ToByte(pixels_[i].r);
        bytes[i * 4 + 1] = ToByte(pixels_[i].g);
        bytes[i * 4 + 2] = ToByte(pixels_[i].b);
        bytes[i * 4 + 3] = ToByte(pixels_[i].a);
    }
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // Encoded in memory, then written as one step (VAtomicWrite.h).
    std::vector<std::uint8_t> file;
    // stb may hand over the encoded data in several chunks, so each one is appended.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        auto* encoded = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), encoded, encoded + size);
    };
    int ok = 0;
    if (ext == ".tga") {
        // A global of stb_image_write that turns off run-length packing; it stays set after this
        // call.
        stbi_write_tga_with_rle = 0;
        ok = stbi_write_tga_to_func(append, &file, width_, height_, 4, bytes.data());
    } else if (ext == ".png") {
        ok = stbi_write_png_to_func(append, &file, width_, height_, 4, bytes.data(), width_ * 4);
    } else if (ext == ".jpg") {
        // JPG has no alpha. It is dropped without blending onto a background, so transparent
        // pixels show their stored colour.
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width_) * height_ * 3);
        for (std::size_t i = 0; i < pixels_.size(); ++i)
            for (int c = 0; c < 3; ++c)
                rgb[i * 3 + c] = bytes[i * 4 + c];
        ok = stbi_write_jpg_to_func(append, &file, width_, height_, 3, rgb.data(), 92);
    }
    // A failed encoding stops the test before the write, so the target is not touched.
    if (!ok || Failed(VWriteFileAtomic(path, file.data(), file.size()))) {
        std::fprintf(stderr, "velox-forge: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

float ValueNoise(float x, float y, std::uint32_t seed) {
    // floor, not a plain cast, so negative positions fall in the right cell: -0.25 gives cell -1
    // and fraction 0.75.
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    float fx = x - ix, fy = y - iy;
    // Smoothstep: the slope is zero at both ends of a cell, so no creases show along the lattice.
    // A fraction of 0.25 becomes 0.15625.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Each octave has half the strength and about twice the detail of the one before, with its own
// seed. Dividing by the summed strengths (0.875 for three octaves) keeps the result in 0..1;
// `octaves` must be at least 1, or that sum is zero.
float Fbm(float x, float y, std::uint32_t seed, int octaves) {
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += ValueNoise(x, y, seed + static_cast<std::uint32_t>(i) * 7919u) * amplitude;
        total += amplitude;
        // Slightly off 2, so that the lattices of successive octaves do not line up.
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    return sum / total;
}

struct CVTypeface::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Also cleans up after an Open() that stopped halfway, hence the null checks. The face goes first:
// closing the library destroys the faces it still owns.
CVTypeface::~CVTypeface() {
    if (!impl_)
        return;
    if (impl_->face)
        FT_Done_Face(impl_->face);
    if (impl_->library)
        FT_Done_FreeType(impl_->library);
    delete impl_;
}

// Returns null when the library, the font or the size fails; the unique_ptr then releases whatever
// was already opened.
std::unique_ptr<CVTypeface> CVTypeface::Open(const std::string& path, int pixel_size) {
    std::unique_ptr<CVTypeface> face(new CVTypeface);
    face->impl_ = new Impl;
    if (FT_Init_FreeType(&face->impl_->library) != 0 ||
        FT_New_Face(face->impl_->library, path.c_str(), 0, &face->impl_->face) != 0 ||
        FT_Set_Pixel_Sizes(face->impl_->face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
        std::fprintf(stderr, "velox-forge: cannot open the font %s\n", path.c_str());
        return nullptr;
    }
    const FT_Size_Metrics& metrics = face->impl_->face->size->metrics;
    // FreeType gives these in 1/64 pixel, and adding 63 rounds up: 1000 becomes 16. The descender
    // is negative below the baseline, so its sign is turned to store a depth.
    face->ascender_ = static_cast<int>((metrics.ascender + 63) / 64);
    face->descender_ = static_cast<int>((-metrics.descender + 63) / 64);
    return face;
}

// Renders the glyph anew at each call. If loading fails, the default Glyph is returned.
CVTypeface::Glyph CVTypeface::glyph(std::uint32_t codepoint) const {
    Glyph out;
    FT_Face face = impl_->face;
    if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
        return out;
    const FT_GlyphSlot slot = face->glyph;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = static_cast<int>(slot->bitmap.width);
    out.rows = static_cast<int>(slot->bitmap.rows);
    // Also 1/64 pixel, but rounded to nearest: 500 becomes 8.
    out.advance = static_cast<int>((slot->advance.x + 32) / 64);
    out.coverage.resize(static_cast<std::size_t>(out.width) * out.rows);
    // Copied out because the next load reuses the face's slot. Rows are stepped by pitch, which
    // can be larger than the width.
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.width; ++x)
            out.coverage[static_cast<std::size_t>(y) * out.width + x] =
                slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    return out;
}

// Sums the same rounded advances that draw() uses, so the width matches the distance draw() moves
// x. Each byte is taken as one code point and there is no kerning; a multi-byte UTF-8 character
// counts as several glyphs.
int CVTypeface::measure(std::string_view text) const {
    int width = 0;
    for (unsigned char c : text)
        width += glyph(c).advance;
    return width;
}

// `y` is the baseline, and the glyph's top is measured upwards from it. Returns the x after the
// last advance, where further text can continue.
int CVTypeface::draw(CVImage& image, int x, int y, std::string_view text, const CVColor& c) const {
    for (unsigned char byte : text) {
        Glyph g = glyph(byte);
        for (int gy = 0; gy < g.rows; ++gy)
            for (int gx = 0; gx < g.width; ++gx) {
                float k = g.coverage[static_cast<std::size_t>(gy) * g.width + gx] / 255.0f;
                if (k > 0)
                    image.blend(x + g.left + gx, y - g.top + gy, c, k);
            }
        x += g.advance;
    }
    return x;
}
