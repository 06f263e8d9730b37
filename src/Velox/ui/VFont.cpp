// Font file (".fnt"), read line by line with CVTextReader (comments, blank
// lines and surrounding blanks skipped); each line is split at a tab with
// double quotes honoured:
//
//   line 1        width <TAB> integer     page width in pixels
//   line 2        height <TAB> integer    page height in pixels
//   line 3        x <TAB> number          cell width in pixels
//   line 4        y <TAB> number          cell height in pixels
//   lines 5..164  any <TAB> number        width of the glyph of cells 0..159
//
// Keys are compared exactly. Horizontal sizes are multiplied by the horizontal
// interface scale, vertical ones by the vertical scale; each glyph width is
// stored as value x horizontal scale + 1. Widths missing at the end of the file
// stay 0.
//
// Checks beyond the format: page and cell sizes must be positive and finite
// (texture coordinates divide by them), and a glyph width is kept between 0
// and the page width, so a text's width is always a finite number.
#include "Velox/ui/VFont.h"

#include "Velox/core/VNumber.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VFile.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Reads the next line and returns its first two tab-separated fields.
bool ReadFields(CVTextReader& reader, std::string& first, std::string& second) {
    std::string line;
    if (!reader.read_line(line))
        return false;
    CVTokenizer tokens(line, "\t", true);
    first.clear();
    second.clear();
    if (tokens.next(first))
        tokens.next(second);
    return true;
}

bool ReadHeader(CVTextReader& reader, const char* key, std::string& value) {
    std::string first;
    return ReadFields(reader, first, value) && first == key;
}

} // namespace

CVFont::CVFont(float page_width, float page_height, float cell_width, float cell_height)
    : CVWindow("font", 0, 0, 0, 0, 0, 0), cell_width_(cell_width), cell_height_(cell_height),
      page_width_(page_width), page_height_(page_height) {
    begin();
}

void CVFont::begin() {
    vertices_.clear();
    indices_.clear();
}

int CVFont::Cell(unsigned char byte) {
    if (byte < 32)
        return -1;
    return byte < 128 ? byte - 32 : byte - 96;
}

Status CVFont::print(float x, float y, std::string_view text, bool unscaled) {
    std::size_t glyphs = 0;
    for (char c : text)
        glyphs += Cell(static_cast<unsigned char>(c)) >= 0;
    if (vertices_.size() / 4 + glyphs > static_cast<std::size_t>(kMaxGlyphs))
        return E_FAIL;

    float sx = unscaled ? g_settings.interface_scale_x : 1.0f;
    float sy = unscaled ? g_settings.interface_scale_y : 1.0f;
    vertices_.reserve(vertices_.size() + glyphs * 4);
    indices_.reserve(indices_.size() + glyphs * 6);
    for (char c : text) {
        int cell = Cell(static_cast<unsigned char>(c));
        if (cell < 0)
            continue;
        float column = static_cast<float>(cell % 16);
        float row = static_cast<float>(cell / 16);
        float w = glyph_widths_[cell];
        auto n = static_cast<std::uint16_t>(vertices_.size());
        for (int i : {0, 2, 1, 0, 3, 2})
            indices_.push_back(static_cast<std::uint16_t>(n + i));

        float tu0 = column * cell_width_ / page_width_;
        float tv0 = row * cell_height_ / page_height_;
        float tu1 = tu0 + w / page_width_;
        float tv1 = tv0 + cell_height_ / page_height_;
        float x0 = x / sx - 0.5f;
        float x1 = std::ceil(x + w) / sx - 0.5f;
        float y0 = y / sy - 0.5f;
        float y1 = std::ceil(y + cell_height_) / sy - 0.5f;
        vertices_.push_back({x0, y0, 1, 1, color_, tu0, tv0});
        vertices_.push_back({x1, y0, 1, 1, color_, tu1, tv0});
        vertices_.push_back({x1, y1, 1, 1, color_, tu1, tv1});
        vertices_.push_back({x0, y1, 1, 1, color_, tu0, tv1});
        x += w + letter_spacing_;
    }
    return S_OK;
}

float CVFont::measure(std::string_view text) const {
    float width = 0;
    for (char c : text) {
        int cell = Cell(static_cast<unsigned char>(c));
        if (cell >= 0)
            width += letter_spacing_ + glyph_widths_[cell];
    }
    return width;
}

std::unique_ptr<CVFont> VParseFont(std::string_view file, const void* data, std::size_t size) {
    CVTextReader reader(data, size);
    std::string width, height, x, y;
    std::string name(file);
    if (!ReadHeader(reader, "width", width) || !ReadHeader(reader, "height", height) ||
        !ReadHeader(reader, "x", x) || !ReadHeader(reader, "y", y)) {
        VTrace("%s - bad font file!!!\n", name.c_str());
        return nullptr;
    }
    int page_width = VReadInt(width);
    int page_height = VReadInt(height);
    float cell_width = VReadFloat(x, CVNonFinite::Zero);
    float cell_height = VReadFloat(y, CVNonFinite::Zero);
    if (page_width <= 0 || page_height <= 0 || !(cell_width > 0) || !(cell_height > 0)) {
        VTrace("%s - bad font file!!!\n", name.c_str());
        return nullptr;
    }

    float sx = g_settings.interface_scale_x;
    float sy = g_settings.interface_scale_y;
    auto font = std::make_unique<CVFont>(static_cast<float>(page_width) * sx,
                                         static_cast<float>(page_height) * sy, cell_width * sx,
                                         cell_height * sy);
    std::string first, second;
    for (int cell = 0; cell < CVFont::kCells; ++cell) {
        if (!ReadFields(reader, first, second))
            break;
        float value = VReadFloat(second, 0.0f, static_cast<float>(page_width), CVNonFinite::Zero);
        font->set_glyph_width(cell, value * sx + 1);
    }
    return font;
}

std::unique_ptr<CVFont> LoadFont(std::string_view file, std::string_view texture,
                                 std::string_view effect) {
    std::string path = "Velox\\Interface\\Fonts\\";
    path += file;
    CVFile data(path);
    if (Failed(data.load()))
        return nullptr;
    std::unique_ptr<CVFont> font =
        VParseFont(file, data.data(), static_cast<std::size_t>(data.size()));
    if (!font)
        return nullptr;
    CVInterfaceServices& services = VInterfaceServices();
    font->textures().assign(1, std::string(texture));
    services.load_texture(font->textures()[0]);
    font->set_effect_name(std::string(effect));
    services.load_effect(font->effect_name());
    font->init();
    return font;
}
