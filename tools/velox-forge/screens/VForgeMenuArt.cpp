// Menu art: the backdrop of the menus, the start-up logo, the loading and the
// final pictures, the panel frame, the fade texture and the "ui.tga" atlas of
// buttons, toggles, bar segments, decorations and the mouse cursor.
//
// Inputs: data/forge/art.txt ("key value" lines): palette colours (accent,
// accent_dim, panel, text), seeds of the pictures, the title and subtitle of
// the logo (underscores stand for blanks) and the face of the logo title.
//
// ui.tga (512 x 512) holds, in pixels (x, y, width x height):
//   wide button    normal (0,0), lit (0,48), pressed (0,96)          256 x 48
//   small button   normal (0,144), lit (0,184), pressed (0,224)      160 x 40
//   minus          normal (256,0), lit (296,0), pressed (336,0)       40 x 40
//   plus           normal (256,40), lit (296,40), pressed (336,40)    40 x 40
//   toggle off     normal (256,80), lit (296,80), pressed (336,80)    40 x 40
//   toggle on      normal (256,120), lit (296,120), pressed (336,120) 40 x 40
//   bar segment    lit (384,0), dark (408,0)                          24 x 32
//   cursor         (448,0)                                            32 x 32
//   corner marks   top-left (160,144), top-right (192,144),
//                  bottom-left (160,176), bottom-right (192,176)      32 x 32
//   tick strip     (224,160)                                          96 x 8
//   signal light   (224,176)                                          16 x 16
// The interface files name these rectangles; keep both in step.
#include "VForge.h"
#include "kit/VForgeImage.h"
#include "kit/VForgeParams.h"
#include "screens/VForgeScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// Paints the menu pictures and the ui.tga atlas and writes them to the Textures folder.
// ForgeMenuArt loads art.txt, turns its colours into a Palette shared by the painters, then draws
// and saves one picture after another. The sky pictures are layered from back to front, starting
// with DrawSpace, so the order of the calls decides what covers what. Planet and atlas positions
// are fixed pixels that suit the image sizes created in ForgeMenuArt.
struct Palette {
    CVColor accent, accent_dim, panel, text, warm;
};

Palette ReadPalette(const CVParamTable& p) {
    // Values are matched to the members by position, so keep this order and that of Palette the
    // same.
    return {ParseColor(p.text("accent", "#38c8ff")), ParseColor(p.text("accent_dim", "#1c5a78")),
            ParseColor(p.text("panel", "#07121ed8")), ParseColor(p.text("text", "#dff4ff")),
            ParseColor(p.text("warm", "#ffb060"))};
}

std::string Words(std::string text) {
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

// Text with a soft glow behind it, centred on cx.
void GlowText(CVImage& image, const CVTypeface& face, float cx, int baseline,
              const std::string& text, const CVColor& fill, const CVColor& glow, int spacing) {
    // Spacing is counted after each glyph and the last one is taken off again: seven letters at a
    // spacing of 14 get six gaps, 84 pixels in all. An empty text draws no glyphs.
    int width = 0;
    // Each byte is looked up as one glyph; as unsigned char, bytes above 127 stay positive when
    // handed over as a character code.
    for (unsigned char c : text)
        width += face.glyph(c).advance + spacing;
    width -= spacing;
    // The letters are first drawn white on a layer of their own, because their alpha is needed
    // twice: blurred for the halo and sharp for the fill that goes over it.
    CVImage layer(image.width(), image.height());
    int x = static_cast<int>(cx) - width / 2;
    for (char c : text)
        x = face.draw(layer, x, baseline, std::string(1, c), {1, 1, 1, 1}) + spacing;
    CVImage halo = layer;
    halo.blur(6, 3);
    for (int y = 0; y < image.height(); ++y)
        for (int px = 0; px < image.width(); ++px) {
            float h = halo.pixel(px, y).a;
            if (h > 0)
                image.add(px, y, glow, std::min(1.0f, h * 1.8f));
        }
    for (int y = 0; y < image.height(); ++y)
        for (int px = 0; px < image.width(); ++px) {
            float a = layer.pixel(px, y).a;
            if (a > 0) {
                // t is 0 at the ascender's height and 1 at the baseline. With a baseline of 360
                // and an ascender of 100, row 310 gives 0.5, half way from white to the fill
                // colour; the clamp keeps rows below the baseline at the plain fill.
                float t = static_cast<float>(y - (baseline - face.ascender())) /
                          static_cast<float>(face.ascender());
                image.blend(px, y, MixColor({1, 1, 1, 1}, fill, std::clamp(t, 0.0f, 1.0f)), a);
            }
        }
}

void MenuBackdrop(CVImage& image, const CVParamTable& p, const Palette& pal) {
    DrawSpace(image, static_cast<std::uint32_t>(p.number("seed_menu", 1907)), ParseColor("#03060d"),
              ParseColor("#08111f"), ParseColor("#0f4a66"), ParseColor("#3a1d5c"), 900);
    CVPlanet planet;
    // The centre lies below the 768 rows of the picture; with radius 420 the disc reaches up to y
    // = 440, so only its upper part shows.
    planet.cx = 900;
    planet.cy = 860;
    planet.radius = 420;
    planet.deep = ParseColor("#062038");
    planet.shallow = ParseColor("#0f5a78");
    planet.land = ParseColor("#3d6b4a");
    planet.atmosphere = pal.accent;
    planet.light_x = -0.7f;
    planet.light_y = -0.8f;
    // Logo, Loading and Final read the same key, so changing it alters the planet in all four
    // pictures.
    planet.seed = static_cast<std::uint32_t>(p.number("seed_halcyra", 4242));
    DrawPlanet(image, planet);
    // A faint grid of the tactical display over the sky.
    for (int x = 0; x < image.width(); x += 64)
        image.fill_rect(static_cast<float>(x), 0, 1, static_cast<float>(image.height()),
                        pal.accent.with_alpha(0.05f));
    for (int y = 0; y < image.height(); y += 64)
        image.fill_rect(0, static_cast<float>(y), static_cast<float>(image.width()), 1,
                        pal.accent.with_alpha(0.05f));
}

void Logo(CVImage& image, const CVParamTable& p, const Palette& pal, const CVForgePaths& paths) {
    DrawSpace(image, static_cast<std::uint32_t>(p.number("seed_logo", 77)), ParseColor("#000000"),
              ParseColor("#040812"), ParseColor("#0b3850"), ParseColor("#220f3a"), 600);
    CVPlanet planet;
    planet.cx = 512;
    // The top of the disc is at 1480 - 960 = 520, below the text baselines at 360 and 420.
    planet.cy = 1480;
    planet.radius = 960;
    planet.deep = ParseColor("#041628");
    planet.shallow = ParseColor("#0c4a66");
    planet.land = ParseColor("#35603f");
    planet.atmosphere = pal.accent;
    planet.light_x = 0;
    planet.light_y = -1;
    planet.seed = static_cast<std::uint32_t>(p.number("seed_halcyra", 4242));
    DrawPlanet(image, planet);
    auto title =
        CVTypeface::Open(paths.fonts + "/" + p.text("title_face", "DejaVuSans-Bold.ttf"), 120);
    auto small = CVTypeface::Open(paths.fonts + "/" + p.text("text_face", "DejaVuSans.ttf"), 24);
    // A face that does not open only leaves its line of text out; the rest of the picture is still
    // made.
    if (title)
        GlowText(image, *title, 512, 360, Words(p.text("title", "HALCYRA")), pal.accent,
                 pal.accent.with_alpha(0.9f), 14);
    if (small)
        GlowText(image, *small, 512, 420, Words(p.text("subtitle", "")), pal.text, pal.accent_dim,
                 6);
}

void Loading(CVImage& image, const CVParamTable& p, const Palette& pal) {
    DrawSpace(image, static_cast<std::uint32_t>(p.number("seed_loading", 512)),
              ParseColor("#02040a"), ParseColor("#071020"), ParseColor("#123c5a"),
              ParseColor("#0e2a3a"), 700);
    CVPlanet planet;
    planet.cx = 760;
    planet.cy = 330;
    planet.radius = 230;
    planet.deep = ParseColor("#062038");
    planet.shallow = ParseColor("#0f5a78");
    planet.land = ParseColor("#3d6b4a");
    planet.atmosphere = pal.accent;
    planet.light_x = -0.9f;
    planet.light_y = -0.3f;
    planet.seed = static_cast<std::uint32_t>(p.number("seed_halcyra", 4242));
    DrawPlanet(image, planet);
    // A small moon and the orbit line of the defence ring.
    CVPlanet moon = planet;
    // The copy keeps the light direction, so planet and moon are lit from the same side. The
    // moon's centre is about 276 pixels from the planet's, so the ring of radius 300 drawn last
    // passes over its disc.
    moon.cx = 560;
    moon.cy = 520;
    moon.radius = 34;
    moon.deep = ParseColor("#3a3c44");
    moon.shallow = ParseColor("#6a6c74");
    moon.land = ParseColor("#8a8c90");
    moon.atmosphere = ParseColor("#00000000");
    moon.seed = 99;
    DrawPlanet(image, moon);
    image.ring(760, 330, 300, 1.5f, pal.accent.with_alpha(0.35f));
}

void Final(CVImage& image, const CVParamTable& p, const Palette& pal) {
    DrawSpace(image, static_cast<std::uint32_t>(p.number("seed_final", 31)), ParseColor("#05030a"),
              ParseColor("#1a0c14"), ParseColor("#5a2a1a"), ParseColor("#1d3a5c"), 500);
    // Sunrise over the limb of the saved planet.
    image.glow(512, 560, 620, pal.warm.with_alpha(0.55f), 2.2f);
    image.glow(512, 560, 180, ParseColor("#fff0d0"), 1.6f);
    // The planet goes on after the glows: its top edge is at 1620 - 1080 = 540, above their centre
    // at 560, so it hides their lower part and the light seems to come from behind the limb.
    CVPlanet planet;
    planet.cx = 512;
    planet.cy = 1620;
    planet.radius = 1080;
    planet.deep = ParseColor("#062038");
    planet.shallow = ParseColor("#0f5a78");
    planet.land = ParseColor("#4a7a4f");
    planet.atmosphere = pal.warm;
    planet.light_x = 0;
    planet.light_y = -1;
    planet.seed = static_cast<std::uint32_t>(p.number("seed_halcyra", 4242));
    DrawPlanet(image, planet);
}

void Panel(CVImage& image, const Palette& pal) {
    const float w = static_cast<float>(image.width()), h = static_cast<float>(image.height());
    image.rounded_rect(2, 2, w - 4, h - 4, 10, pal.panel);
    for (int y = 4; y < image.height() - 4; y += 3)
        image.fill_rect(4, static_cast<float>(y), w - 8, 1, pal.accent.with_alpha(0.025f));
    image.rounded_frame(2, 2, w - 4, h - 4, 10, 2, pal.accent_dim);
    image.rounded_frame(8, 8, w - 16, h - 16, 6, 1, pal.accent_dim.with_alpha(0.5f));
    // Bright corner brackets.
    const float k = 46;
    for (int corner = 0; corner < 4; ++corner) {
        float x = corner % 2 ? w - 3 : 3, y = corner / 2 ? h - 3 : 3;
        float sx = corner % 2 ? -1.0f : 1.0f, sy = corner / 2 ? -1.0f : 1.0f;
        // The arms start 6 pixels from the corner, leaving it open where the rounded frame curves,
        // and run to 46. Corner 3 is bottom right, where the signs turn the arms up and left.
        image.line(x, y + sy * 6, x, y + sy * k, 3, pal.accent);
        image.line(x + sx * 6, y, x + sx * k, y, 3, pal.accent);
    }
}

void Atlas(CVImage& ui, const Palette& pal) {
    // s is the state (0 normal, 1 lit, 2 pressed). The plates stack their states downwards, while
    // the 40-pixel squares put them side by side with the kinds in rows, so s = 1 with kind = 3 is
    // the lit toggle-on at (296, 120).
    for (int s = 0; s < 3; ++s) {
        DrawPlate(ui, 0, static_cast<float>(s * 48), 256, 48, s, pal.accent, pal.accent_dim);
        DrawPlate(ui, 0, static_cast<float>(144 + s * 40), 160, 40, s, pal.accent, pal.accent_dim);
        for (int kind = 0; kind < 4; ++kind) {
            float x = static_cast<float>(256 + s * 40), y = static_cast<float>(kind * 40);
            CVColor fill = s == 1 ? ParseColor("#0d3a52")
                                  : (s == 2 ? ParseColor("#04101a") : ParseColor("#081a28"));
            CVColor mark = s == 0 ? pal.text.with_alpha(0.85f) : ParseColor("#ffffff");
            float inset = s == 2 ? 1.5f : 0.0f;
            ui.rounded_rect(x + 4 + inset, y + 4 + inset, 32 - 2 * inset, 32 - 2 * inset, 5, fill);
            ui.rounded_frame(x + 4 + inset, y + 4 + inset, 32 - 2 * inset, 32 - 2 * inset, 5,
                             s == 0 ? 1.5f : 2, s == 0 ? pal.accent_dim : pal.accent);
            // Kind 1 takes both strokes and becomes a plus, and kind 2 matches none of the tests,
            // which leaves an empty box.
            if (kind == 0 || kind == 1)
                ui.line(x + 13, y + 20, x + 27, y + 20, 3, mark);
            if (kind == 1)
                ui.line(x + 20, y + 13, x + 20, y + 27, 3, mark);
            if (kind == 3) {
                ui.line(x + 12, y + 20, x + 18, y + 27, 3.5f, pal.accent);
                ui.line(x + 18, y + 27, x + 29, y + 12, 3.5f, pal.accent);
            }
        }
    }
    // Bar segments.
    ui.rounded_rect(386, 2, 20, 28, 3, pal.accent);
    ui.fill_rect(389, 5, 14, 10, ParseColor("#ffffff").with_alpha(0.35f));
    ui.rounded_rect(410, 2, 20, 28, 3, ParseColor("#0a1a26"));
    ui.rounded_frame(410, 2, 20, 28, 3, 1, pal.accent_dim);
    // Cursor: an arrow with its tip at the top-left pixel.
    ui.polygon({449, 1, 449, 25, 455, 19, 468, 19}, ParseColor("#02080e"));
    ui.polygon({450, 3, 450, 22, 455, 17, 465, 17}, pal.accent);
    ui.line(450, 3, 450, 22, 1, ParseColor("#ffffff"));
    // Corner marks.
    for (int corner = 0; corner < 4; ++corner) {
        float x = static_cast<float>(160 + (corner % 2) * 32),
              y = static_cast<float>(144 + (corner / 2) * 32);
        // The angle sits 3 pixels inside the outer corner of its cell: corner 1 starts at (221,
        // 147) and its arms run left to 199 and down to 169.
        float ax = corner % 2 ? x + 29 : x + 3, ay = corner / 2 ? y + 29 : y + 3;
        float sx = corner % 2 ? -1.0f : 1.0f, sy = corner / 2 ? -1.0f : 1.0f;
        ui.line(ax, ay, ax + sx * 22, ay, 3, pal.accent);
        ui.line(ax, ay, ax, ay + sy * 22, 3, pal.accent);
        ui.disc(ax + sx * 8, ay + sy * 8, 2, pal.accent.with_alpha(0.8f));
    }
    for (int i = 0; i < 12; ++i)
        ui.fill_rect(static_cast<float>(224 + i * 8), 161, 5, 6,
                     pal.accent.with_alpha(i % 3 == 0 ? 0.9f : 0.45f));
    ui.glow(232, 184, 8, pal.accent, 1.5f, false);
    ui.disc(232, 184, 2.5f, ParseColor("#ffffff"));
}

} // namespace

// Returns false at once when art.txt cannot be read. After that a picture that fails to save does
// not stop the others, and the result is true only if all were saved.
bool ForgeMenuArt(const CVForgePaths& paths) {
    CVParamTable params;
    if (!params.load(paths.input + "/art.txt"))
        return false;
    const Palette pal = ReadPalette(params);
    const std::string textures = paths.output + "/Textures/";
    // The folder has to exist before the saves. Failure here throws
    // std::filesystem::filesystem_error and does not come back as false.
    std::filesystem::create_directories(textures);
    bool ok = true;

    CVImage back(1024, 768);
    MenuBackdrop(back, params, pal);
    ok = back.save(textures + "menu_back.jpg") && ok;

    CVImage logo(1024, 768);
    Logo(logo, params, pal, paths);
    ok = logo.save(textures + "logo.jpg") && ok;

    CVImage loading(1024, 768);
    Loading(loading, params, pal);
    ok = loading.save(textures + "init.tga") && ok;

    CVImage final_picture(1024, 768);
    Final(final_picture, params, pal);
    ok = final_picture.save(textures + "final.tga") && ok;

    CVImage panel(512, 512);
    Panel(panel, pal);
    ok = panel.save(textures + "panel.tga") && ok;

    CVImage ui(512, 512);
    Atlas(ui, pal);
    ok = ui.save(textures + "ui.tga") && ok;

    CVImage fade(16, 16, {0, 0, 0, 1});
    ok = fade.save(textures + "fade.tga") && ok;
    return ok;
}
