// Heads-up display art: the "hud.tga" atlas and the lens-flare sprites.
//
// hud.tga (512 x 512), rectangles in pixels (x, y, width x height):
//   target (0,0) 64x64; target2x (64,0) 128x128; targ (192,0) 64x64;
//   targ2 (256,0) 64x64; targ2_1 (320,0), targ2_2 (384,0), targ2_3 (448,0) 64x64
//   dials: field (0,128), timeup (80,128), timedown (160,128) 80x80
//   dots 12x12: force field (240,128), time up (252,128), time down (264,128)
//   gauge segments 14x14 at y 144: life lit 240, life dark 254, planet lit 268,
//     planet dark 282, field lit 296, field dark 310
//   arrows 24x24 pointing up at y 208: fighter 0, fighter near 24, destroyer 48,
//     destroyer near 72, flagship 96, flagship near 120, bonus 144
//   markers at y 208: laser lead (168) 16x16, ship (184) 32x32, rocket lead (224) 20x20
//   weapons 64x24 at y 240: laser 0, beam 64, rockets 128, salvo 192
//   weapon levels 64x10: lasers (0, 264 + 10 (k - 1)), rockets (64, 264 + 10 (k - 1)), k = 1..5
//   bonus indicators 64x24 at y 320: rate 0, rate2 64, targeting 128, lifeup 192,
//     lifedown 256, repair 320, forceup 384
//   banners: left_big (0,352), right_big (256,352) 256x48;
//     left_small (0,400), right_small (192,400) 192x28
//   score frame (0,432) 176x36
// Lens-flare sprites (white; the flare table colours them): flare_sun.tga 256,
// flare_glow.tga, flare_ring.tga and flare_hex.tga 128.
#include "VForge.h"
#include "kit/VForgeImage.h"
#include "kit/VForgeParams.h"

#include <cmath>
#include <filesystem>

namespace {

// Paints the heads-up display atlas and four lens-flare sprites and saves them as TGA files.
// ForgeHudArt reads the colours from art.txt into a HudPalette, opens the label face and hands
// both to HudAtlas, which calls the shape helpers at fixed pixel positions; Flares then draws its
// sprites on images of their own. The helpers do not clip to a cell, so a shape must fit its
// rectangle, and what is painted later lies over what came before.
constexpr float kPi = 3.14159265f;

// ForgeHudArt fills this by position, not by name, so the order of the members must match the
// order of the colours there.
struct HudPalette {
    CVColor hud, hud_dim, enemy, warn, bonus, planet, special;
};

// Centres the text across the box by its measured width, and sets the baseline half the ascender
// below the middle, less one pixel. For a box at y = 240 that is 24 high and an ascender of 10,
// the baseline is 240 + 12 + 5 - 1 = 256. Text wider than the box gets a negative margin and
// sticks out on both sides.
void Label(CVImage& image, const CVTypeface* face, float x, float y, float w, float h,
           const char* text, const CVColor& c) {
    if (!face)
        return;
    int width = face->measure(text);
    int baseline = static_cast<int>(y + h / 2 + face->ascender() / 2.0f - 1);
    face->draw(image, static_cast<int>(x + (w - static_cast<float>(width)) / 2), baseline, text, c);
}

void Crosshair(CVImage& img, float x, float y, float size, const HudPalette& p) {
    float c = size / 2, r = size * 0.28f;
    img.ring(x + c, y + c, r, 2, p.hud);
    for (int i = 0; i < 4; ++i) {
        float a = static_cast<float>(i) * kPi / 2;
        // Angle 0 points up and angles grow clockwise, because y runs down the picture: i = 1
        // gives (1, 0), to the right.
        float dx = std::sin(a), dy = -std::cos(a);
        img.line(x + c + dx * (r + 4), y + c + dy * (r + 4), x + c + dx * (c - 3),
                 y + c + dy * (c - 3), 2, p.hud);
    }
    img.disc(x + c, y + c, 1.6f, p.hud);
}

void Dial(CVImage& img, float x, float y, const CVColor& colour, int icon, const HudPalette& p) {
    float cx = x + 40, cy = y + 40;
    img.ring(cx, cy, 30, 1.5f, colour.with_alpha(0.45f));
    img.ring(cx, cy, 22, 1, colour.with_alpha(0.3f));
    if (icon == 0) { // a shield
        img.polygon(
            {cx - 10, cy - 11, cx + 10, cy - 11, cx + 10, cy + 1, cx, cy + 12, cx - 10, cy + 1},
            colour.with_alpha(0.85f));
        img.polygon({cx - 6, cy - 7, cx + 6, cy - 7, cx + 6, cy, cx, cy + 7, cx - 6, cy},
                    p.hud_dim.with_alpha(0.9f));
    } else { // chevrons up (faster) or down (slower)
        float s = icon == 1 ? -1.0f : 1.0f;
        for (int k = 0; k < 2; ++k) {
            // With s = -1 the two chevrons sit at cy + 4 and cy - 4, and the middle of each lies 9
            // pixels above its ends, so it points up; s = 1 mirrors both.
            float oy = cy + s * (static_cast<float>(k) * 8 - 4);
            img.line(cx - 9, oy - s * 5, cx, oy + s * 4, 3, colour);
            img.line(cx, oy + s * 4, cx + 9, oy - s * 5, 3, colour);
        }
    }
}

void Arrow(CVImage& img, float x, float y, const CVColor& c, bool near) {
    img.polygon({x + 12, y + 2, x + 22, y + 20, x + 12, y + 15, x + 2, y + 20}, c);
    if (near)
        img.polygon({x + 12, y + 6, x + 18, y + 17, x + 12, y + 13, x + 6, y + 17},
                    CVColor{1, 1, 1, 0.9f});
}

// The strip is built of one-pixel columns whose alpha rises from 0.2 towards 0.8, to the right for
// a left banner and to the left for a right one. The chevrons start 20 pixels from the bright end,
// point at it and fade away from it.
void Banner(CVImage& img, float x, float y, float w, float h, bool left, const HudPalette& p) {
    for (int i = 0; i < static_cast<int>(w); ++i) {
        float t = static_cast<float>(i) / w;
        float a = left ? t : 1 - t;
        img.fill_rect(x + static_cast<float>(i), y + 4, 1, h - 8,
                      p.hud_dim.with_alpha(0.2f + 0.6f * a));
    }
    img.fill_rect(x, y + 2, w, 2, p.hud.with_alpha(0.9f));
    img.fill_rect(x, y + h - 4, w, 2, p.hud.with_alpha(0.9f));
    for (int k = 0; k < 5; ++k) {
        float cx =
            left ? x + w - 20 - static_cast<float>(k) * 18 : x + 20 + static_cast<float>(k) * 18;
        float s = left ? 1.0f : -1.0f;
        float cy = y + h / 2;
        img.line(cx - s * 5, cy - h * 0.22f, cx + s * 3, cy, 3,
                 p.hud.with_alpha(0.9f - 0.15f * static_cast<float>(k)));
        img.line(cx + s * 3, cy, cx - s * 5, cy + h * 0.22f, 3,
                 p.hud.with_alpha(0.9f - 0.15f * static_cast<float>(k)));
    }
}

void Indicator(CVImage& img, const CVTypeface* face, float x, float y, const char* text,
               const CVColor& c) {
    img.rounded_rect(x + 1, y + 1, 62, 22, 4, CVColor{0.02f, 0.06f, 0.1f, 0.75f});
    img.rounded_frame(x + 1, y + 1, 62, 22, 4, 1.5f, c);
    Label(img, face, x, y, 64, 24, text, c);
}

void HudAtlas(CVImage& img, const HudPalette& p, const CVTypeface* label) {
    Crosshair(img, 0, 0, 64, p);
    // Zoomed cross-hair: a wide reticle with range ticks.
    img.ring(128, 64, 52, 1.5f, p.hud.with_alpha(0.8f));
    for (int i = 0; i < 16; ++i) {
        float a = static_cast<float>(i) * kPi / 8, dx = std::sin(a), dy = -std::cos(a);
        // Every fourth tick is long, from 40 to 51 pixels out, and the others start at 47; all of
        // them end just inside the ring of radius 52.
        float inner = i % 4 == 0 ? 40.0f : 47.0f;
        img.line(128 + dx * inner, 64 + dy * inner, 128 + dx * 51, 64 + dy * 51, 2, p.hud);
    }
    img.line(128 - 30, 64, 128 - 6, 64, 1.5f, p.hud);
    img.line(128 + 6, 64, 128 + 30, 64, 1.5f, p.hud);
    img.line(128, 64 + 6, 128, 64 + 30, 1.5f, p.hud);
    img.disc(128, 64, 1.6f, p.hud);
    // Rings: targ (laser) with four arcs, targ2 (rockets) dashed, the lock stages closing in.
    for (int i = 0; i < 4; ++i) {
        // Starting 0.25 after each quarter turn and ending 0.25 before the next leaves gaps of 0.5
        // radians centred on the quarter turns.
        float a0 = static_cast<float>(i) * kPi / 2 + 0.25f;
        img.arc(224, 32, 26, 2.5f, a0, a0 + kPi / 2 - 0.5f, p.hud);
    }
    for (int i = 0; i < 8; ++i) {
        float a0 = static_cast<float>(i) * kPi / 4 + 0.1f;
        img.arc(288, 32, 24, 2, a0, a0 + kPi / 4 - 0.3f, p.warn);
    }
    for (int stage = 0; stage < 3; ++stage) {
        float cx = static_cast<float>(352 + stage * 64), cy = 32;
        float r = 26 - static_cast<float>(stage) * 6;
        CVColor c = stage == 2 ? p.enemy : p.warn;
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 0 of the corner picks right over left and bit 1 picks bottom over top, so 0 is
            // top left and 3 bottom right. The two arms run 9 pixels back towards the middle of
            // the sides.
            float sx = corner % 2 ? 1.0f : -1.0f, sy = corner / 2 ? 1.0f : -1.0f;
            img.line(cx + sx * r, cy + sy * r, cx + sx * (r - 9), cy + sy * r, 3, c);
            img.line(cx + sx * r, cy + sy * r, cx + sx * r, cy + sy * (r - 9), 3, c);
        }
        if (stage == 2)
            img.disc(cx, cy, 3, c);
    }
    Dial(img, 0, 128, p.hud, 0, p);
    Dial(img, 80, 128, p.bonus, 1, p);
    Dial(img, 160, 128, p.warn, 2, p);
    img.disc(246, 134, 4.5f, p.hud);
    img.disc(258, 134, 4.5f, p.bonus);
    img.disc(270, 134, 4.5f, p.warn);
    // The order gives the life, planet and field pairs, 28 pixels apart: the lit segment is at x
    // and the dark one at x + 14. For g = 1 that is 268 and 282.
    const CVColor gauges[3] = {p.bonus, p.planet, p.hud};
    for (int g = 0; g < 3; ++g) {
        float x = static_cast<float>(240 + g * 28);
        img.rounded_rect(x + 1, 145, 12, 12, 3, gauges[g]);
        img.fill_rect(x + 3, 147, 8, 4, CVColor{1, 1, 1, 0.35f});
        img.rounded_rect(x + 15, 145, 12, 12, 3, gauges[g].scaled(0.3f).with_alpha(0.7f));
        img.rounded_frame(x + 15, 145, 12, 12, 3, 1, gauges[g].with_alpha(0.6f));
    }
    Arrow(img, 0, 208, p.enemy, false);
    Arrow(img, 24, 208, p.enemy, true);
    Arrow(img, 48, 208, p.warn, false);
    Arrow(img, 72, 208, p.warn, true);
    Arrow(img, 96, 208, p.special, false);
    Arrow(img, 120, 208, p.special, true);
    Arrow(img, 144, 208, p.bonus, false);
    img.polygon({176, 209, 183, 216, 176, 223, 169, 216}, p.enemy);
    img.polygon({176, 212, 180, 216, 176, 220, 172, 216}, CVColor{0, 0, 0, 0.6f});
    for (int corner = 0; corner < 4; ++corner) {
        float x = corner % 2 ? 214.0f : 186.0f, y = corner / 2 ? 238.0f : 210.0f;
        float sx = corner % 2 ? -1.0f : 1.0f, sy = corner / 2 ? -1.0f : 1.0f;
        img.line(x, y, x + sx * 10, y, 2, p.enemy);
        img.line(x, y, x, y + sy * 10, 2, p.enemy);
    }
    img.ring(234, 218, 7, 2, p.warn);
    img.disc(234, 218, 1.5f, p.warn);

    const char* weapons[4] = {"LASER", "BEAM", "ROCKET", "SALVO"};
    for (int i = 0; i < 4; ++i)
        Indicator(img, label, static_cast<float>(i * 64), 240, weapons[i], i < 2 ? p.hud : p.warn);
    for (int level = 1; level <= 5; ++level)
        for (int side = 0; side < 2; ++side) {
            // Level 3 on the rocket side lands at x = 64, y = 284, with the first three boxes
            // filled and the last two outlined. Five boxes at a pitch of 12 end at x + 60, inside
            // the cell of 64.
            float y = static_cast<float>(264 + (level - 1) * 10), x = static_cast<float>(side * 64);
            for (int k = 0; k < 5; ++k) {
                CVColor c = side == 0 ? p.hud : p.warn;
                if (k < level)
                    img.rounded_rect(x + 2 + static_cast<float>(k) * 12, y + 2, 10, 6, 1.5f, c);
                else
                    img.rounded_frame(x + 2 + static_cast<float>(k) * 12, y + 2, 10, 6, 1.5f, 1,
                                      c.with_alpha(0.5f));
            }
        }
    // The names and the colours are parallel arrays, so change them together. The first two cells
    // share the word RATE and differ only in colour.
    const char* bonuses[7] = {"RATE", "RATE", "HOMING", "HULL +", "HULL -", "REPAIR", "FIELD +"};
    const CVColor colours[7] = {p.hud, p.warn, p.warn, p.bonus, p.enemy, p.bonus, p.hud};
    for (int i = 0; i < 7; ++i)
        Indicator(img, label, static_cast<float>(i * 64), 320, bonuses[i], colours[i]);
    Banner(img, 0, 352, 256, 48, true, p);
    Banner(img, 256, 352, 256, 48, false, p);
    Banner(img, 0, 400, 192, 28, true, p);
    Banner(img, 192, 400, 192, 28, false, p);
    img.rounded_rect(2, 434, 172, 32, 5, CVColor{0.02f, 0.06f, 0.1f, 0.7f});
    img.rounded_frame(2, 434, 172, 32, 5, 1.5f, p.hud_dim);
    img.fill_rect(8, 462, 60, 2, p.hud);
}

// The file names are appended straight to the prefix, so it must end with a slash. A sprite that
// fails to save does not stop the later ones, but it makes the result false.
bool Flares(const std::string& textures) {
    CVImage sun(256, 256);
    sun.glow(128, 128, 128, {1, 1, 1, 0.85f}, 3, false);
    sun.glow(128, 128, 40, {1, 1, 1, 1}, 1.2f, false);
    for (int i = 0; i < 6; ++i) {
        float a = static_cast<float>(i) * kPi / 6;
        float dx = std::cos(a) * 124, dy = std::sin(a) * 124;
        sun.line(128 - dx, 128 - dy, 128 + dx, 128 + dy, 1.5f, {1, 1, 1, 0.25f});
    }
    bool ok = sun.save(textures + "flare_sun.tga");
    CVImage glow(128, 128);
    glow.glow(64, 64, 64, {1, 1, 1, 1}, 2.2f, false);
    // Saving comes before ok in the condition, since && would skip the save once ok is false.
    ok = glow.save(textures + "flare_glow.tga") && ok;
    CVImage ring(128, 128);
    ring.ring(64, 64, 52, 6, {1, 1, 1, 0.55f});
    ring.blur(2, 2);
    ok = ring.save(textures + "flare_ring.tga") && ok;
    CVImage hex(128, 128);
    std::vector<float> points;
    for (int i = 0; i < 6; ++i) {
        float a = static_cast<float>(i) * kPi / 3;
        // Corners are pushed as x then y, the flat list that polygon takes. A radius of 56 leaves
        // 8 pixels to the edge for the blur to spread into.
        points.push_back(64 + std::cos(a) * 56);
        points.push_back(64 + std::sin(a) * 56);
    }
    hex.polygon(points, {1, 1, 1, 0.45f});
    hex.blur(1, 2);
    return hex.save(textures + "flare_hex.tga") && ok;
}

} // namespace

// Without art.txt nothing is written. A label face that does not open is not an error: HudAtlas
// gets null and leaves the words out.
bool ForgeHudArt(const CVForgePaths& paths) {
    CVParamTable params;
    if (!params.load(paths.input + "/art.txt"))
        return false;
    HudPalette p{
        ParseColor(params.text("hud", "#5fe8ff")),    ParseColor(params.text("hud_dim", "#15506a")),
        ParseColor(params.text("enemy", "#ff4a3a")),  ParseColor(params.text("warn", "#ffa030")),
        ParseColor(params.text("bonus", "#6cff7a")),  ParseColor(params.text("planet", "#4a8cff")),
        ParseColor(params.text("special", "#e060ff"))};
    const std::string textures = paths.output + "/Textures/";
    std::filesystem::create_directories(textures);
    auto label =
        CVTypeface::Open(paths.fonts + "/" + params.text("title_face", "DejaVuSans-Bold.ttf"), 11);
    CVImage hud(512, 512);
    HudAtlas(hud, p, label.get());
    bool ok = hud.save(textures + "hud.tga");
    return Flares(textures) && ok;
}
