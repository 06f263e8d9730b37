// Labelled buttons: one atlas per size class ("buttons_s.tga" for 640x480,
// "buttons_m.tga" for 800x600, "buttons_l.tga" for 1024x768), each button in
// its three states side by side (normal, lit, pressed), with its label taken
// from the strings table so that the words live in one place.
//
// buttons.txt:
//   class   <c>  <wide width> <wide height> <small width> <small height> <font size>
//   button  <strings key> wide|small
// Placement rule (the interface files follow it): buttons are stacked in file
// order from y = 0, each row as high as its kind; state s of a row starts at
// x = s * width. The atlas is three wide buttons wide and the sum of the rows
// high, both rounded up to a multiple of 4.
//
// Labels use art.txt's "title_face": white fill fading to the accent when lit,
// the plain text colour when normal, dimmed and one pixel lower when pressed.
#include "VForge.h"
#include "Velox/core/VNumber.h"
#include "kit/VForgeImage.h"
#include "kit/VForgeParams.h"
#include "screens/VForgeScene.h"

#include <cstdio>
#include <fstream>
#include <map>

namespace {

// Reads "key^text" lines of the strings file (no quoting is needed by labels).
std::map<std::string, std::string> ReadStrings(const std::string& path) {
    std::map<std::string, std::string> table;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.find("//") != std::string::npos)
            continue;
        std::size_t caret = line.find('^');
        if (caret == std::string::npos)
            continue;
        auto trim = [](std::string s) {
            std::size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
            return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
        };
        table[trim(line.substr(0, caret))] = trim(line.substr(caret + 1));
    }
    return table;
}

struct SizeClass {
    std::string name;
    int wide_w = 0, wide_h = 0, small_w = 0, small_h = 0, font = 0;
};

int RoundUp4(int v) {
    return (v + 3) / 4 * 4;
}

} // namespace

bool ForgeButtons(const CVForgePaths& paths) {
    std::vector<CVParamRecord> records;
    CVParamTable art;
    if (!ReadParams(paths.input + "/buttons.txt", records) || !art.load(paths.input + "/art.txt"))
        return false;
    const auto strings = ReadStrings(paths.strings);
    if (strings.empty()) {
        std::fprintf(stderr, "velox-forge: no strings in %s\n", paths.strings.c_str());
        return false;
    }
    std::vector<SizeClass> classes;
    std::vector<std::pair<std::string, bool>> buttons; // key, wide
    for (const CVParamRecord& r : records) {
        if (r.fields[0] == "class" && r.fields.size() == 7)
            classes.push_back({r.fields[1], VReadInt(r.fields[2]), VReadInt(r.fields[3]),
                               VReadInt(r.fields[4]), VReadInt(r.fields[5]),
                               VReadInt(r.fields[6])});
        else if (r.fields[0] == "button" && r.fields.size() == 3 && strings.count(r.fields[1]))
            buttons.emplace_back(r.fields[1], r.fields[2] == "wide");
        else {
            std::fprintf(stderr,
                         "velox-forge: buttons.txt line %d: bad line or unknown strings key\n",
                         r.line);
            return false;
        }
    }
    const CVColor accent = ParseColor(art.text("accent", "#38c8ff"));
    const CVColor accent_dim = ParseColor(art.text("accent_dim", "#1c5a78"));
    const CVColor text = ParseColor(art.text("text", "#dff4ff"));
    bool ok = true;
    for (const SizeClass& size : classes) {
        auto face = CVTypeface::Open(
            paths.fonts + "/" + art.text("title_face", "DejaVuSans-Bold.ttf"), size.font);
        if (!face)
            return false;
        int height = 0;
        for (const auto& [key, wide] : buttons)
            height += wide ? size.wide_h : size.small_h;
        CVImage atlas(RoundUp4(size.wide_w * 3), RoundUp4(height));
        int y = 0;
        for (const auto& [key, wide] : buttons) {
            const int w = wide ? size.wide_w : size.small_w, h = wide ? size.wide_h : size.small_h;
            const std::string& label = strings.at(key);
            const int label_width = face->measure(label);
            if (label_width > w - 36) {
                std::fprintf(stderr,
                             "velox-forge: label \"%s\" is too wide for its %d-pixel button\n",
                             label.c_str(), w);
                ok = false;
            }
            for (int state = 0; state < 3; ++state) {
                const int x = state * size.wide_w;
                DrawPlate(atlas, static_cast<float>(x), static_cast<float>(y),
                          static_cast<float>(w), static_cast<float>(h), state, accent, accent_dim);
                const int baseline =
                    y + (h + face->ascender() - face->descender()) / 2 + (state == 2 ? 1 : 0);
                const int left = x + (w - label_width) / 2;
                CVImage layer(w, h);
                face->draw(layer, left - x, baseline - y, label, {1, 1, 1, 1});
                if (state == 1) {
                    CVImage halo = layer;
                    halo.blur(2, 2);
                    for (int py = 0; py < h; ++py)
                        for (int px = 0; px < w; ++px)
                            atlas.add(x + px, y + py, accent, halo.pixel(px, py).a * 0.9f);
                }
                CVColor fill =
                    state == 0 ? text : (state == 1 ? CVColor{1, 1, 1, 1} : text.scaled(0.7f));
                for (int py = 0; py < h; ++py)
                    for (int px = 0; px < w; ++px) {
                        float a = layer.pixel(px, py).a;
                        if (a > 0) {
                            atlas.blend(x + px + 1, y + py + 1, {0, 0, 0, 0.7f}, a);
                            atlas.blend(x + px, y + py, fill, a);
                        }
                    }
            }
            y += h;
        }
        ok = atlas.save(paths.output + "/Textures/buttons_" + size.name + ".tga") && ok;
    }
    return ok;
}
