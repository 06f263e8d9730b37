// Effect art: the texture atlases of shots, flashes, explosions, smoke, sparks,
// flames and trails, written into Textures/ from the records of
// data/forge/fx.txt.
//
// fx.txt, one record per line (fields separated by blanks; see VForgeParams.h):
//   palette  NAME CORE HOT MID DIM              four colours "#rrggbb[aa]"
//   glow     FILE SIZE PALETTE POWER            soft round light
//   fireball FILE SIZE COLS ROWS SEED PALETTE   explosion flipbook
//   flash    FILE SIZE COLS ROWS SEED PALETTE SPIKES   star flash flipbook
//   swirl    FILE SIZE COLS ROWS SEED PALETTE ARMS     warp-in flipbook
//   puffs    FILE CELL FRAMES TYPES SEED PALETTE MODE  particle atlas; MODE is
//            fire, smoke or flame
//   embers   FILE CELL TYPES PALETTE            ember atlas (one column)
//   spark    FILE WIDTH HEIGHT PALETTE          spark streak
//   bolt     FILE WIDTH HEIGHT PALETTE          laser bolt strip
//   beam     FILE WIDTH HEIGHT SEED PALETTE     beam strip
//   trail    FILE WIDTH HEIGHT SEED PALETTE     ribbon trail strip
//   lightning FILE WIDTH HEIGHT SEED PALETTE    lightning arc strip
//   ring     FILE SIZE SEED PALETTE             shock ring
//   jet      FILE WIDTH HEIGHT SEED PALETTE     fire column
// FILE is a plain ".tga" name (no folders). A palette must come before the
// records that name it. Sizes must be powers of
// two from 8 to 2048, and cells must divide the size. A malformed record is
// reported with its line and skipped, and the family then fails.
#include "fx/VForgeFx.h"
#include "VForge.h"
#include "Velox/core/VNumber.h"
#include "kit/VForgeParams.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

bool PowerOfTwo(int n) {
    return n >= 8 && n <= 2048 && (n & (n - 1)) == 0;
}

// Field i as an int; false (and `out` untouched) when it is missing or not a
// whole number.
bool Int(const CVParamRecord& r, std::size_t i, int& out) {
    if (i >= r.fields.size())
        return false;
    int value = 0;
    if (!VParseInt(r.fields[i], value) || value < -1000000 || value > 1000000)
        return false;
    out = value;
    return true;
}

bool Float(const CVParamRecord& r, std::size_t i, float& out) {
    if (i >= r.fields.size())
        return false;
    float value = 0;
    if (!VParseFloat(r.fields[i], value) || !(value > 0 && value < 100))
        return false;
    out = value;
    return true;
}

class CVFxForge {
public:
    explicit CVFxForge(std::string textures) : textures_(std::move(textures)) {}

    // Makes the texture of one record; false when the record is malformed or the
    // file cannot be written.
    bool make(const CVParamRecord& r) {
        const std::string& kind = r.fields[0];
        if (kind == "palette")
            return palette(r);
        if (r.fields.size() < 2)
            return false;
        const std::string& file = r.fields[1];
        int a = 0, b = 0, c = 0, d = 0, e = 0;
        float f = 0;
        const CVFxPalette* p = nullptr;
        if (kind == "glow" && Size(r, 2, a) && find(r, 3, p) && Float(r, 4, f))
            return save(file, FxGlow(a, *p, f));
        if (kind == "fireball" && Size(r, 2, a) && Cells(r, 3, a, b, c) && Int(r, 5, d) &&
            find(r, 6, p))
            return save(file, FxFireball(a, b, c, Seed(d), *p));
        if (kind == "flash" && Size(r, 2, a) && Cells(r, 3, a, b, c) && Int(r, 5, d) &&
            find(r, 6, p) && Int(r, 7, e) && e > 0 && e <= 32)
            return save(file, FxStarFlash(a, b, c, Seed(d), *p, e));
        if (kind == "swirl" && Size(r, 2, a) && Cells(r, 3, a, b, c) && Int(r, 5, d) &&
            find(r, 6, p) && Int(r, 7, e) && e > 0 && e <= 16)
            return save(file, FxSwirl(a, b, c, Seed(d), *p, e));
        if (kind == "puffs" && Size(r, 2, a) && Int(r, 3, b) && Int(r, 4, c) && b > 0 && c > 0 &&
            PowerOfTwo(a * b) && PowerOfTwo(a * c) && Int(r, 5, d) && find(r, 6, p) &&
            r.fields.size() > 7) {
            const std::string& mode = r.fields[7];
            int m = mode == "fire" ? 0 : mode == "smoke" ? 1 : mode == "flame" ? 2 : -1;
            return m >= 0 && save(file, FxPuffs(a, b, c, Seed(d), *p, m));
        }
        if (kind == "embers" && Size(r, 2, a) && Int(r, 3, b) && b > 0 && PowerOfTwo(a * b) &&
            find(r, 4, p))
            return save(file, FxEmbers(a, b, *p));
        if ((kind == "spark" || kind == "bolt") && Size(r, 2, a) && Size(r, 3, b) && find(r, 4, p))
            return save(file, kind == "spark" ? FxSpark(a, b, *p) : FxBolt(a, b, *p));
        if ((kind == "beam" || kind == "trail" || kind == "lightning" || kind == "jet") &&
            Size(r, 2, a) && Size(r, 3, b) && Int(r, 4, d) && find(r, 5, p)) {
            if (kind == "beam")
                return save(file, FxBeam(a, b, Seed(d), *p));
            if (kind == "trail")
                return save(file, FxTrail(a, b, Seed(d), *p));
            if (kind == "lightning")
                return save(file, FxLightning(a, b, Seed(d), *p));
            return save(file, FxJet(a, b, Seed(d), *p));
        }
        if (kind == "ring" && Size(r, 2, a) && Int(r, 3, d) && find(r, 4, p))
            return save(file, FxRing(a, Seed(d), *p));
        return false;
    }

private:
    static std::uint32_t Seed(int n) { return static_cast<std::uint32_t>(n); }
    static bool Size(const CVParamRecord& r, std::size_t i, int& out) {
        return Int(r, i, out) && PowerOfTwo(out);
    }
    // Columns and rows at fields i, i + 1; each must divide the size evenly.
    static bool Cells(const CVParamRecord& r, std::size_t i, int size, int& cols, int& rows) {
        return Int(r, i, cols) && Int(r, i + 1, rows) && cols > 0 && rows > 0 && cols <= 16 &&
               rows <= 16 && size % cols == 0 && size % rows == 0 && size / cols == size / rows;
    }
    bool find(const CVParamRecord& r, std::size_t i, const CVFxPalette*& p) const {
        if (i >= r.fields.size())
            return false;
        auto it = palettes_.find(r.fields[i]);
        if (it == palettes_.end())
            return false;
        p = &it->second;
        return true;
    }
    bool palette(const CVParamRecord& r) {
        if (r.fields.size() != 6)
            return false;
        for (std::size_t i = 2; i < 6; ++i)
            if (r.fields[i].size() != 7 && r.fields[i].size() != 9)
                return false;
        palettes_[r.fields[1]] = {ParseColor(r.fields[2]), ParseColor(r.fields[3]),
                                  ParseColor(r.fields[4]), ParseColor(r.fields[5])};
        return true;
    }
    bool save(const std::string& file, const CVImage& image) const {
        if (file.find('/') != std::string::npos || file.find('\\') != std::string::npos ||
            file.size() < 5 || file.substr(file.size() - 4) != ".tga")
            return false;
        return image.save(textures_ + file);
    }

    std::string textures_;
    std::map<std::string, CVFxPalette> palettes_;
};

} // namespace

bool ForgeEffectArt(const CVForgePaths& paths) {
    std::vector<CVParamRecord> records;
    if (!ReadParams(paths.input + "/fx.txt", records))
        return false;
    const std::string textures = paths.output + "/Textures/";
    std::error_code error;
    std::filesystem::create_directories(textures, error);
    CVFxForge forge(textures);
    bool ok = true;
    for (const CVParamRecord& r : records) {
        if (r.fields.empty())
            continue;
        if (!forge.make(r)) {
            std::fprintf(stderr,
                         "velox-forge: fx.txt line %d: bad \"%s\" record or unwritable file\n",
                         r.line, r.fields[0].c_str());
            ok = false;
        }
    }
    return ok;
}
