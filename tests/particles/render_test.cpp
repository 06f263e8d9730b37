// Screenshot test: an explosion-like particle object (a burst of fire and a
// burst of sparks, built from descriptor parameter lines) and a ribbon trail
// behind a point moving on a curve, drawn through the real device (Mesa's
// software OpenGL, under Xvfb) and compared with a reference picture.
//
// Set VELOX_UPDATE_REFERENCE=1 to rewrite the reference after a deliberate
// change of the picture; the actual picture of a failing run is written to the
// build folder for inspection.
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/render/VEffectManager.h"
#include "Velox/render/VGraphics.h"
#include "Velox/render/VTextureManager.h"
#include "Velox/scene/VParticles.h"
#include "Velox/scene/VRibbonTrail.h"
#include "engine_state.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 256, kHeight = 192;

// Colour from the texture, fading with the vertex alpha (the particle's life).
const char* const kAdditive = R"(
@pass
blend src_alpha one
cull none
depth_write off
@vertex
out vec2 uv;
out vec4 color;
void main() {
    gl_Position = VeloxClip(VeloxWorldPosition());
    uv = VeloxUV(a_uv1);
    color = VeloxDiffuse(a_diffuse);
}
@fragment
uniform sampler2D tex0;
in vec2 uv;
in vec4 color;
void main() {
    vec4 t = texture(tex0, uv);
    out_color = vec4(t.rgb * color.rgb * 2.0, t.a * color.a);
}
)";

// A 4 x 2 atlas of soft round spots: the columns cool from white-yellow to red
// over the particle's life, the second row is bluish.
std::vector<std::uint8_t> SpotAtlas(int cell) {
    const int w = cell * 4, h = cell * 2;
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int column = x / cell, row = y / cell;
            const float dx = (x % cell + 0.5f) / cell * 2 - 1,
                        dy = (y % cell + 0.5f) / cell * 2 - 1;
            const float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            const float heat = 1.0f - column / 4.0f;
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(255 * (row ? 0.5f : 1.0f));
            p[1] = static_cast<std::uint8_t>(255 * heat * (row ? 0.7f : 0.8f));
            p[2] = static_cast<std::uint8_t>(255 * (row ? 1.0f : heat * 0.3f));
            p[3] = static_cast<std::uint8_t>(255 * a);
        }
    return rgba;
}

// Bright along the middle of the band (u = 0.5), fading towards both edges.
std::vector<std::uint8_t> TrailTexture() {
    const int w = 32, h = 32;
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float across = 1.0f - std::fabs((x + 0.5f) / w * 2 - 1);
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            p[0] = 80;
            p[1] = 160;
            p[2] = 255;
            p[3] = static_cast<std::uint8_t>(255 * across);
        }
    return rgba;
}

class Screenshot : public ::testing::Test {
protected:
    void SetUp() override {
        g_settings.tails = true;
        if (std::string why = device_.open("particles", kWidth, kHeight); !why.empty())
            VELOX_NO_GL_DEVICE(why);
    }
    void TearDown() override { device_.close(); }

    CVTestDevice device_;
    CVEngineStateScope state_;
};

// Largest channel difference per pixel, summarised.
struct Difference {
    int over_tolerance = 0;
    double mean = 0;
};

Difference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                   int tolerance) {
    Difference d;
    double sum = 0;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(a[i + c]) - int(b[i + c])));
        sum += worst;
        d.over_tolerance += worst > tolerance;
    }
    d.mean = sum / (a.size() / 4);
    return d;
}

int Brightness(const std::vector<std::uint8_t>& rgba, int x, int y) {
    const std::uint8_t* p = &rgba[(std::size_t(y) * kWidth + x) * 4];
    return p[0] + p[1] + p[2];
}

} // namespace

TEST_F(Screenshot, ExplosionAndTrail) {
    VSrand(1234);
    CVEffectManager* effects = g_graphics.effects();
    CVTextureManager* textures = g_graphics.textures();
    ASSERT_NE(effects->create("test_particles.fx", kAdditive), nullptr);
    const std::vector<std::uint8_t> atlas = SpotAtlas(32), band = TrailTexture();
    textures->create_rgba("test_spots.tga", 128, 64, atlas.data());
    textures->create_rgba("test_tail.tga", 32, 32, band.data());
    g_graphics.set_camera({0, 0, -60}, {0, 0, 0}, {0, 1, 0}, D3DX_PI / 4, float(kWidth) / kHeight,
                          1, 500);

    // The explosion: descriptor lines of two sections.
    const char* const fire[][2] = {
        {"position", "8,4,0"}, {"emitdir", "0,0,12"}, {"coneangle", "360"}, {"persecond", "2000"},
        {"emitcount", "120"},  {"timetolive", "1.6"}, {"scale", "1.6"},     {"scalespeed", "0.6"},
        {"frames", "4"},       {"types", "2"},        {"radius", "2"},      {"gravity", "0,-3,0"}};
    const char* const sparks[][2] = {
        {"position", "8,4,0"}, {"emitdir", "0,0,10"}, {"coneangle", "360"}, {"persecond", "2000"},
        {"emitcount", "40"},   {"timetolive", "0.9"}, {"scale", "0.25"},    {"sparks", "1"},
        {"frames", "4"},       {"types", "2"},        {"tail", "2"}};
    CVGameObject explosion("particles");
    for (int s = 0; s < 2; ++s) {
        CVEmitterParams params;
        auto read = [&params](const auto& lines) {
            for (const auto& line : lines)
                params.set(line[0], line[1]);
        };
        s == 0 ? read(fire) : read(sparks);
        auto emitter = std::make_unique<CVParticleEmitter>(s ? "particles2" : "particles", params);
        emitter->set_effect("test_particles.fx", false);
        emitter->set_texture(0, "test_spots.tga");
        if (s)
            emitter->set_drag(true, 3.6f);
        explosion.attach_component(std::move(emitter));
    }
    explosion.never_culled = true;

    CVGameObject ship("ship");
    auto trail_part = std::make_unique<CVRibbonTrail>(50.0f, 0.1f, 1.4f, 10);
    CVRibbonTrail* trail = trail_part.get();
    trail->set_effect("test_particles.fx", false);
    trail->set_texture(0, "test_tail.tga");
    ship.attach_component(std::move(trail_part));
    ship.never_culled = true;
    trail->reset();

    const float dt = 1.0f / 30;
    for (int frame = 0; frame < 18; ++frame) {
        const float t = frame * dt;
        // The point runs right to left along a wave in the lower left.
        trail->feed({-4 - 30 * t, -8 + 4 * std::sin(t * 6), 0});
        ship.update(dt);
        explosion.update(dt);
        ASSERT_GE(g_graphics.render_frame(), 0);
    }
    ASSERT_GT(trail->point_count(), 2);
    std::vector<std::uint8_t> actual;
    ASSERT_GE(g_graphics.read_pixels(actual), 0);
    ASSERT_EQ(actual.size(), std::size_t(kWidth) * kHeight * 4);

    // What the picture must show, whatever the reference: a bright explosion
    // around its centre, the band where the point passed, a dark background.
    const D3DXVECTOR3 centre = g_graphics.project({8, 4, 0});
    EXPECT_GT(Brightness(actual, int(centre.x), int(centre.y)), 150);
    const D3DXVECTOR3 passed = g_graphics.project({-4 - 30 * 0.4f, -8 + 4 * std::sin(2.4f), 0});
    int band_light = 0;
    for (int dy = -2; dy <= 2; ++dy)
        band_light = std::max(band_light, Brightness(actual, int(passed.x), int(passed.y) + dy));
    EXPECT_GT(band_light, 100);
    EXPECT_LT(Brightness(actual, 2, 2), 10);
    EXPECT_LT(Brightness(actual, kWidth - 3, kHeight - 3), 10);

    const std::string reference =
        std::string(VELOX_SOURCE_DIR) + "/tests/particles/data/explosion_trail.png";
    const char* update = std::getenv("VELOX_UPDATE_REFERENCE");
    if (update && std::string(update) == "1") {
        ASSERT_GE(g_graphics.screenshot(reference), 0);
        GTEST_SKIP() << "reference rewritten: " << reference;
    }
    const std::string bytes = ReadWholeFile(reference);
    ASSERT_FALSE(bytes.empty()) << "missing reference " << reference;
    std::vector<std::uint8_t> expected;
    int w = 0, h = 0;
    ASSERT_TRUE(VDecodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                             expected, w, h));
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    const Difference d = Compare(actual, expected, 40);
    if (d.over_tolerance > kWidth * kHeight / 100 || d.mean > 3.0)
        g_graphics.screenshot(std::string(VELOX_BINARY_DIR) + "/particles_actual.png");
    EXPECT_LE(d.over_tolerance, kWidth * kHeight / 100) << "pixels off by more than 40";
    EXPECT_LE(d.mean, 3.0) << "mean difference";
}
