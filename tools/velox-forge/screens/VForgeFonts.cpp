// Fonts: renders each face of data/forge/fonts.txt into a page of 16 x 10 cells
// and writes the glyph table the engine's font loader reads.
//
// fonts.txt, one font per line:
//   name  face-file  pixel-size  top-colour  bottom-colour  outline  glow  [bars]
// The glyph fill runs from the top colour to the bottom colour down the cell;
// outline ("#rrggbbaa" or "-") is a one-pixel rim, glow ("#rrggbbaa" or "-") a
// soft light two pixels wide behind the glyph. "bars" draws "^" as a full bar
// cell and "~" as an empty one (the gauges of the heads-up display's markers).
//
// Cells: cell c holds byte c + 32 for c < 96 (printable ASCII) and byte c + 96
// above (Windows-1251 bytes 192..255, the Cyrillic letters U+0410..U+044F).
// Cell size is the widest glyph and the face's line height plus the rim.
// The ".fnt" lines are "width", "height", "x", "y" with the page and cell size,
// then one line per cell, "<byte>\t<width - 1>": the loader adds one pixel.
#include "VForge.h"
#include "Velox/core/VNumber.h"
#include "kit/VForgeImage.h"
#include "kit/VForgeMesh.h"
#include "kit/VForgeParams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

constexpr int kColumns = 16, kRows = 10, kCells = kColumns * kRows;

int CellByte(int cell) {
    return cell < 96 ? cell + 32 : cell + 96;
}

std::uint32_t Codepoint(int byte) {
    return byte < 128 ? static_cast<std::uint32_t>(byte) : 0x410u + (byte - 192);
}

struct FontStyle {
    std::string name, face;
    int size = 16;
    CVColor top, bottom;
    bool outline = false, glow = false, bars = false;
    CVColor outline_colour, glow_colour;
};

// One rendered cell: coverage of the glyph and the width the pen advances.
struct Cell {
    CVTypeface::Glyph glyph;
    int shift = 0; // x of the pen inside the cell
    int width = 0; // cell columns the glyph uses
};

bool ParseStyle(const CVParamRecord& record, FontStyle& style) {
    if (record.fields.size() < 7)
        return false;
    style.name = record.fields[0];
    style.face = record.fields[1];
    style.size = VReadInt(record.fields[2]);
    style.top = ParseColor(record.fields[3]);
    style.bottom = ParseColor(record.fields[4]);
    style.outline = record.fields[5] != "-";
    style.outline_colour = ParseColor(record.fields[5]);
    style.glow = record.fields[6] != "-";
    style.glow_colour = ParseColor(record.fields[6]);
    style.bars = record.fields.size() > 7 && record.fields[7] == "bars";
    return style.size >= 6 && style.size <= 96;
}

bool ForgeFont(const FontStyle& style, const CVForgePaths& paths) {
    auto face = CVTypeface::Open(paths.fonts + "/" + style.face, style.size);
    if (!face)
        return false;
    const int margin = style.glow ? 2 : (style.outline ? 1 : 0);
    const int bar_width = std::max(3, style.size / 2);

    Cell cells[kCells];
    int cell_width = 1;
    for (int c = 0; c < kCells; ++c) {
        int byte = CellByte(c);
        Cell& cell = cells[c];
        if (byte == 127) {
            cell.width = 1;
            continue;
        }
        if (style.bars && (byte == '^' || byte == '~')) {
            cell.width = bar_width + 1;
        } else {
            cell.glyph = face->glyph(Codepoint(byte));
            int left = std::min(0, cell.glyph.left);
            int right = std::max(cell.glyph.advance, cell.glyph.left + cell.glyph.width);
            cell.shift = margin - left;
            // A glow keeps its margin on both sides; a one-pixel rim may lose its
            // right column where the glyph reaches its advance.
            cell.width = right - left + (style.glow ? 2 : 1) * margin;
        }
        cell_width = std::max(cell_width, cell.width);
    }
    const int line_height = face->ascender() + face->descender() + 2 * margin;
    const int page_width = cell_width * kColumns, page_height = line_height * kRows;

    // Coverage first, then the rim, the glow and the fill are built from it.
    CVImage coverage(page_width, page_height);
    for (int c = 0; c < kCells; ++c) {
        int ox = (c % kColumns) * cell_width, oy = (c / kColumns) * line_height;
        const Cell& cell = cells[c];
        int byte = CellByte(c);
        if (style.bars && (byte == '^' || byte == '~')) {
            float top = static_cast<float>(oy + margin + face->ascender() / 4);
            float height = static_cast<float>(face->ascender()) * 0.75f;
            if (byte == '^')
                coverage.fill_rect(static_cast<float>(ox + margin), top,
                                   static_cast<float>(bar_width - 1), height, {1, 1, 1, 1});
            else
                coverage.rounded_frame(static_cast<float>(ox + margin), top,
                                       static_cast<float>(bar_width - 1), height, 0, 1,
                                       {1, 1, 1, 0.55f});
            continue;
        }
        const CVTypeface::Glyph& g = cell.glyph;
        int gx0 = ox + cell.shift + g.left, gy0 = oy + margin + face->ascender() - g.top;
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                float k = g.coverage[static_cast<std::size_t>(y) * g.width + x] / 255.0f;
                if (k > 0 && gy0 + y >= oy && gy0 + y < oy + line_height)
                    coverage.set(gx0 + x, gy0 + y, {1, 1, 1, k});
            }
    }

    CVImage page(page_width, page_height);
    if (style.glow) {
        CVImage glow = coverage;
        glow.blur(1, 2);
        for (int y = 0; y < page_height; ++y)
            for (int x = 0; x < page_width; ++x)
                page.blend(x, y, style.glow_colour, std::min(1.0f, glow.pixel(x, y).a * 1.6f));
    }
    if (style.outline)
        for (int y = 0; y < page_height; ++y)
            for (int x = 0; x < page_width; ++x) {
                float k = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        k = std::max(k, coverage.pixel(x + dx, y + dy).a);
                page.blend(x, y, style.outline_colour, k);
            }
    for (int y = 0; y < page_height; ++y) {
        float t =
            static_cast<float>(y % line_height) / static_cast<float>(std::max(1, line_height - 1));
        CVColor fill = MixColor(style.top, style.bottom, t);
        for (int x = 0; x < page_width; ++x)
            page.blend(x, y, fill, coverage.pixel(x, y).a);
    }

    std::string texture = paths.output + "/Textures/" + style.name + ".tga";
    if (!page.save(texture))
        return false;
    std::string table = paths.output + "/Interface/Fonts/" + style.name + ".fnt";
    std::ostringstream out;
    out << "width\t" << page_width << "\nheight\t" << page_height << "\nx\t" << cell_width
        << "\ny\t" << line_height << "\n";
    for (int c = 0; c < kCells; ++c)
        out << CellByte(c) << "\t" << std::max(0, cells[c].width - 1) << "\n";
    return WriteTextFile(table, out.str());
}

} // namespace

bool ForgeFonts(const CVForgePaths& paths) {
    std::vector<CVParamRecord> records;
    if (!ReadParams(paths.input + "/fonts.txt", records))
        return false;
    std::filesystem::create_directories(paths.output + "/Textures");
    std::filesystem::create_directories(paths.output + "/Interface/Fonts");
    bool ok = true;
    for (const CVParamRecord& record : records) {
        FontStyle style;
        if (!ParseStyle(record, style)) {
            std::fprintf(stderr, "velox-forge: fonts.txt line %d: bad font line\n", record.line);
            ok = false;
            continue;
        }
        ok = ForgeFont(style, paths) && ok;
    }
    return ok;
}
