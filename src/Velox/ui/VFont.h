// Bitmap fonts of the interface.
//
// A font is a page texture holding a grid of 16 x 10 glyph cells plus a text
// file (".fnt") with the page size, the cell size and the width of each glyph.
// Byte b uses cell b - 32 below 128 (printable ASCII) and cell b - 96 from 128
// on (bytes 192..255 are the Cyrillic letters of Windows-1251 in cells
// 96..159). Bytes below 32 have no glyph: they draw nothing and take no room.
//
// A font is an interface element: between begin() and the next begin() it
// collects one quad per printed glyph, and its update() hands them to the
// interface layer with the page texture and "font.fx". All sizes are in screen
// pixels: the loader multiplies them by the interface scale. At most 16384
// glyphs fit between two begin() calls (16-bit indices); print() refuses more.
#pragma once

#include "Velox/ui/VWindow.h"

#include <array>
#include <memory>
#include <string_view>

class CVFont : public CVWindow {
public:
    static constexpr int kCells = 160;
    static constexpr int kMaxGlyphs = 16384;

    CVFont(float page_width, float page_height, float cell_width, float cell_height);

    // Empties the quad lists.
    void begin();
    // Appends the quads of `text` with the pen starting at (x, y), the top-left
    // corner of the first glyph. E_FAIL (and nothing appended) when the text
    // does not fit in the glyph limit.
    Status print(float x, float y, std::string_view text, bool unscaled);
    // Width of a text: letter spacing plus glyph width, summed over its glyphs.
    float measure(std::string_view text) const;
    void end() {}

    // The cell of a byte, or -1 for bytes without a glyph.
    static int Cell(unsigned char byte);

    float glyph_width(int cell) const { return glyph_widths_[cell]; }
    void set_glyph_width(int cell, float width) { glyph_widths_[cell] = width; }
    float cell_width() const { return cell_width_; }
    float cell_height() const { return cell_height_; }
    float line_height() const { return cell_height_; }
    float letter_spacing() const { return letter_spacing_; }
    void set_letter_spacing(float spacing) { letter_spacing_ = spacing; }

private:
    float letter_spacing_ = 0;
    float cell_width_, cell_height_;
    float page_width_, page_height_;
    std::array<float, kCells> glyph_widths_{};
};

// Loads "Velox\Interface\Fonts\<file>", scales it by the interface scale, and
// asks for the page texture and the effect. Null when the file is missing
// (silently) or malformed ("<file> - bad font file!!!").
std::unique_ptr<CVFont> LoadFont(std::string_view file, std::string_view texture,
                                 std::string_view effect);
// The same from a font file already in memory; `file` names it in the trace.
std::unique_ptr<CVFont> VParseFont(std::string_view file, const void* data, std::size_t size);
