// The forge's small image library: an RGBA picture of floats (straight alpha,
// 0..1), shapes drawn by signed distance with one pixel of anti-aliasing,
// noise, blur, text through FreeType, and writing as TGA, PNG or JPG through
// stb_image_write.
//
// Rules: every drawing call clips to the picture, so callers may draw partly
// outside it; colours are CVColor values 0..1; nothing here draws at random:
// noise takes its seed from the caller, so the same parameters give the same
// bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct CVColor {
    float r = 0, g = 0, b = 0, a = 1;
    CVColor with_alpha(float alpha) const { return {r, g, b, alpha}; }
    CVColor scaled(float k) const { return {r * k, g * k, b * k, a}; }
};

CVColor MixColor(const CVColor& a, const CVColor& b, float t);
// "#rrggbb" or "#rrggbbaa"; black when malformed.
CVColor ParseColor(std::string_view text);

class CVImage {
public:
    CVImage(int width, int height, CVColor fill = {0, 0, 0, 0});

    int width() const { return width_; }
    int height() const { return height_; }
    CVColor pixel(int x, int y) const;
    void set(int x, int y, const CVColor& c);
    // Source-over blend of `c` with coverage `alpha`.
    void blend(int x, int y, const CVColor& c, float alpha = 1);
    // Adds light: rgb += c.rgb * alpha, alpha grows towards 1.
    void add(int x, int y, const CVColor& c, float alpha = 1);

    // Fills every pixel whose centre has a negative distance; `distance` gets
    // the pixel centre and returns a signed distance in pixels. Only the box
    // [x0, x1) x [y0, y1) is visited.
    void fill_sdf(int x0, int y0, int x1, int y1,
                  const std::function<float(float, float)>& distance, const CVColor& c,
                  bool additive = false);
    void fill_rect(float x, float y, float w, float h, const CVColor& c);
    void rounded_rect(float x, float y, float w, float h, float radius, const CVColor& c);
    // An outline of thickness `t` inside the rounded rectangle.
    void rounded_frame(float x, float y, float w, float h, float radius, float t, const CVColor& c);
    void disc(float cx, float cy, float r, const CVColor& c, bool additive = false);
    void ring(float cx, float cy, float r, float t, const CVColor& c);
    // A ring drawn only where the angle (radians, 0 = up, clockwise) lies in [a0, a1].
    void arc(float cx, float cy, float r, float t, float a0, float a1, const CVColor& c);
    void line(float x0, float y0, float x1, float y1, float t, const CVColor& c);
    // A filled convex polygon (points in order, either winding).
    void polygon(const std::vector<float>& xy, const CVColor& c);
    // A soft round light: intensity falls off as (1 - d/r)^power.
    void glow(float cx, float cy, float r, const CVColor& c, float power = 2, bool additive = true);

    // Box blur of every channel, `passes` times (three approximate a Gaussian).
    void blur(int radius, int passes = 3);
    // Draws `source` at (x, y) with source-over blending.
    void draw(const CVImage& source, int x, int y);
    // The sub-picture [x, x + w) x [y, y + h).
    CVImage crop(int x, int y, int w, int h) const;

    // Writes by extension: ".tga" (32-bit, RLE off), ".png", ".jpg" (quality 92,
    // alpha dropped), through a temporary file renamed into place. False (with a
    // message on stderr, the old file left as it was) when it cannot be written.
    bool save(const std::string& path) const;

private:
    int width_, height_;
    std::vector<CVColor> pixels_;
};

// Value noise with smooth interpolation, deterministic for a seed; fbm sums
// `octaves` octaves and returns roughly 0..1.
float ValueNoise(float x, float y, std::uint32_t seed);
float Fbm(float x, float y, std::uint32_t seed, int octaves);

// A TrueType face at one pixel size, rendered with FreeType.
class CVTypeface {
public:
    ~CVTypeface();
    // Null (with a message on stderr) when the font cannot be loaded.
    static std::unique_ptr<CVTypeface> Open(const std::string& path, int pixel_size);

    struct Glyph {
        int left = 0, top = 0; // bitmap offset from the pen (top is up from the baseline)
        int width = 0, rows = 0;
        int advance = 0; // pixels
        std::vector<std::uint8_t> coverage;
    };
    Glyph glyph(std::uint32_t codepoint) const;
    int ascender() const { return ascender_; }
    int descender() const { return descender_; } // positive, below the baseline
    // Width of a text of Latin-1 bytes.
    int measure(std::string_view text) const;
    // Draws a text with its baseline at y; returns the pen's end x.
    int draw(CVImage& image, int x, int y, std::string_view text, const CVColor& c) const;

private:
    CVTypeface() = default;
    struct Impl;
    Impl* impl_ = nullptr;
    int ascender_ = 0, descender_ = 0;
};
