// Pictures drawn by the device in a real (headless) GL context, compared with
// tolerance: Mesa's software renderer under Xvfb or SDL's offscreen driver.
#include "Velox/core/VCommand.h"
#include "Velox/core/VLoadCounters.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VLoader.h"
#include "Velox/sys/VApplication.h"
#include "render_fixtures.h"
#include "test_util.h"

#include "Velox/scene/VGeometryCache.h"
#include "engine_state.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <tuple>
#include <utility>
#include <vector>

// The GL driver keeps allocations for the life of the process; they are not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri\nleak:libgallium\nleak:libGLX_mesa\nleak:libEGL_mesa\n"
           "leak:libLLVM\nleak:libglapi\n";
}

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

struct Pixel {
    int r, g, b;
};

class Image : public ::testing::Test {
protected:
    Image() : dir_(true) {
        CopyEngineEffects(dir_);
        dir_.write("Velox/Textures/red.png", SolidPng(8, 8, 255, 0, 0));
        dir_.write("Velox/Textures/blue.png", SolidPng(8, 8, 0, 0, 255));
        dir_.write("Velox/Textures/white.png", SolidPng(8, 8, 255, 255, 255));
        CVMeshData mesh;
        mesh.parts.push_back(QuadPart("body", 2));
        dir_.write("Velox/Objects/quad.x", MeshBytes(mesh));
        CVMeshData front;
        front.parts.push_back(QuadPart("glow", 1, 0xFFFFFFFFu, -1));
        dir_.write("Velox/Objects/front.x", MeshBytes(front));
        dir_.write("Velox/Objects/quad.adf", "object=quad.x\n[body]\ntexturefile1=red.png\n"
                                             "effectfile=mesh.fx\n");
        g_settings.screen_width = kWidth;
        g_settings.screen_height = kHeight;
        g_commands.clear();
    }
    ~Image() override {
        graphics_.reset();
        if (window_)
            SDL_DestroyWindow(window_);
        // The video subsystem stays up: unloading the GL driver would hide the
        // names of its own allocations from the leak checker's suppressions.
        g_commands.clear();
    }
    // Creates the device with the current settings.
    void create(int width = kWidth, int height = kHeight) {
        g_settings.screen_width = width;
        g_settings.screen_height = height;
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        CVGraphics::PrepareWindowAttributes(0);
        window_ =
            SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_TRUE(window_) << SDL_GetError();
        graphics_ = std::make_unique<CVGraphics>();
        ASSERT_EQ(graphics_->create(window_), S_OK);
        graphics_->set_camera({0, 0, -10}, {0, 0, 0}, {0, 1, 0}, D3DX_PI / 4,
                              float(width) / float(height), 1, 100);
        graphics_->set_directional_light({0, 0, 1}, {1, 1, 1, 1});
    }
    std::unique_ptr<CVGameObject> load(const char* file) {
        std::unique_ptr<CVGameObject> model;
        EXPECT_EQ(LoadObject(file, model), S_OK) << file;
        return model;
    }
    void submit(CVGameObject& model) {
        for (CVComponent* part : model.components())
            graphics_->add_drawable(part);
    }
    std::vector<std::uint8_t> frame() {
        EXPECT_EQ(graphics_->render_frame(false), S_OK);
        std::vector<std::uint8_t> rgba;
        EXPECT_EQ(graphics_->read_pixels(rgba), S_OK);
        return rgba;
    }
    Pixel at(const std::vector<std::uint8_t>& rgba, int x, int y) const {
        std::size_t i = (std::size_t(y) * graphics_->width() + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    Pixel centre(const std::vector<std::uint8_t>& rgba) const {
        return at(rgba, kWidth / 2, kHeight / 2);
    }
    static int Difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        int worst = 0;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        return worst;
    }

    CVTempDir dir_;
    CVEngineStateScope state_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<CVGraphics> graphics_;
};

#define EXPECT_PIXEL_NEAR(p, R, G, B)                                                              \
    do {                                                                                           \
        EXPECT_NEAR((p).r, R, 6);                                                                  \
        EXPECT_NEAR((p).g, G, 6);                                                                  \
        EXPECT_NEAR((p).b, B, 6);                                                                  \
    } while (0)

TEST_F(Image, LitTexturedMesh) {
    create();
    auto model = load("quad.adf");
    submit(*model);
    auto full = frame();
    EXPECT_PIXEL_NEAR(centre(full), 255, 0, 0);
    EXPECT_PIXEL_NEAR(at(full, 2, 2), 0, 0, 0); // outside the quad: cleared to black

    // Half the light: 0.5 diffuse + 0.1 ambient of the red texture.
    graphics_->set_directional_light({0, 0, 1}, {0.5f, 0.5f, 0.5f, 1});
    submit(*model);
    EXPECT_PIXEL_NEAR(centre(frame()), 153, 0, 0);
    // A light from behind leaves only the ambient share.
    graphics_->set_directional_light({0, 0, -1}, {1, 1, 1, 1});
    submit(*model);
    EXPECT_PIXEL_NEAR(centre(frame()), 51, 0, 0);
    // A point light 5 in front, in range, attenuation 1. Lighting is per vertex:
    // each corner (2, 2, 0) away sees distance sqrt(33), so 1 / sqrt(33) of
    // ambient 0.5 plus diffuse x cos = 5 / sqrt(33): 0.239 of the red.
    graphics_->set_directional_light({0, 0, 1}, {0, 0, 0, 1});
    graphics_->set_point_light(1, {0, 0, -5}, {1, 1, 1, 1}, 20, 1.0f);
    submit(*model);
    EXPECT_PIXEL_NEAR(centre(frame()), 61, 0, 0);
    graphics_->set_point_light(1, {0, 0, -5}, {1, 1, 1, 1}, 4, 1.0f); // out of range
    submit(*model);
    EXPECT_PIXEL_NEAR(centre(frame()), 0, 0, 0);
    // The same light in the last slot with the slots below it free.
    graphics_->release_light(1);
    graphics_->set_point_light(7, {0, 0, -5}, {1, 1, 1, 1}, 20, 1.0f);
    submit(*model);
    EXPECT_PIXEL_NEAR(centre(frame()), 61, 0, 0);
}

TEST_F(Image, TranslucentAdditivePartOverTheMesh) {
    dir_.write("Velox/Objects/front.adf", "object=front.x\n[glow]\ntexturefile1=blue.png\n"
                                          "effectfile=additive.fx\ntype=1\n");
    create();
    auto model = load("quad.adf");
    auto glow = load("front.adf");
    submit(*glow); // queued first, still drawn after the opaque list
    submit(*model);
    auto picture = frame();
    EXPECT_PIXEL_NEAR(centre(picture), 255, 0, 255);
    EXPECT_EQ(graphics_->stats().world_translucent, 1);
    // Outside the glow but on the mesh: red only.
    EXPECT_PIXEL_NEAR(at(picture, kWidth / 2 + 22, kHeight / 2), 255, 0, 0);
}

TEST_F(Image, MotionBlurTint) {
    dir_.write("Velox/Objects/quad.adf", "object=quad.x\n[body]\ntexturefile1=white.png\n"
                                         "effectfile=mesh.fx\n");
    create();
    auto model = load("quad.adf");
    submit(*model);
    auto plain = frame();
    g_settings.motion_blur = 1.0f;
    submit(*model);
    EXPECT_LE(Difference(plain, frame()), 1); // white tint: unchanged
    graphics_->set_blur_tint(255, 155, 155);
    submit(*model);
    Pixel tinted = centre(frame());
    EXPECT_NEAR(tinted.r, 255, 2);
    EXPECT_NEAR(tinted.g, 205, 6); // 155 x (1 - a) + 255 x a with a = 127 / 255
    EXPECT_NEAR(tinted.b, 205, 6);
}

TEST_F(Image, RadialBlurOnlyAboveZoom200) {
    g_settings.radial = true;
    create();
    // A small red quad right of the centre, on black.
    CVMeshData mesh;
    mesh.parts.push_back(QuadPart("body", 0.5f));
    for (CVVertex& v : mesh.parts[0].vertices)
        v.position.x += 2.5f;
    dir_.write("Velox/Objects/quad.x", MeshBytes(mesh));
    auto model = load("quad.adf");
    submit(*model);
    g_settings.radial = false;
    auto plain = frame();
    g_settings.radial = true;
    submit(*model);
    EXPECT_LE(Difference(plain, frame()), 1); // zoom 200: no radial blur

    graphics_->set_zoom_target(400);
    g_commands.send("graphics", "change_camera", "", 0);
    for (int i = 0; i < 100; ++i)
        graphics_->step_zoom(0.1f);
    g_commands.clear();
    g_settings.radial = false;
    submit(*model);
    auto zoomed = frame();
    g_settings.radial = true;
    submit(*model);
    auto blurred = frame();
    EXPECT_GT(Difference(zoomed, blurred), 40);
    graphics_->set_zoom_target(200);
}

// The radial grid's vector at a point (X, Y) of the target, in pixels from its
// top-left corner: the vertex vectors (unit vectors from the centre, zero at the
// centre) interpolated over the grid triangle the point lies in. Every cell is
// split along its top-left to bottom-right diagonal.
std::pair<double, double> GridVector(double X, double Y, int width, int height) {
    auto vertex = [](int column, int row) {
        double x = column - 1, y = row - 1, length = std::hypot(x, y);
        return length > 0 ? std::pair{x / length, y / length} : std::pair{0.0, 0.0};
    };
    const double cell_w = width / 2.0, cell_h = height / 2.0;
    const int column = std::min(int(X / cell_w), 1), row = std::min(int(Y / cell_h), 1);
    const double fx = X / cell_w - column, fy = Y / cell_h - row;
    auto [tlx, tly] = vertex(column, row);
    auto [trx, try_] = vertex(column + 1, row);
    auto [blx, bly] = vertex(column, row + 1);
    auto [brx, bry] = vertex(column + 1, row + 1);
    if (fx >= fy) // top-left, top-right, bottom-right
        return {tlx + fx * (trx - tlx) + fy * (brx - trx),
                tly + fx * (try_ - tly) + fy * (bry - try_)};
    return {tlx + fy * (blx - tlx) + fx * (brx - blx), tly + fy * (bly - tly) + fx * (bry - bly)};
}

// The radial blur as ten blended passes over 8-bit targets: pass i samples the
// unblurred frame (bilinear, clamped to the edge) at the pixel moved by
// (i + 1) x s x the grid vector, and blends result = sample x (1 - a) + result x a
// with a = trunc(i x 0.1 x 255) / 255, rounded to the target's 8 bits.
std::vector<std::uint8_t> TenBlendedPasses(const std::vector<std::uint8_t>& frame, int width,
                                           int height, double s) {
    static const int kAlpha[10] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229};
    auto texel = [&](int x, int y, int channel) {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return double(frame[(std::size_t(y) * width + x) * 4 + channel]);
    };
    std::vector<std::uint8_t> out(frame.size(), 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto [vx, vy] = GridVector(x + 0.5, y + 0.5, width, height);
            double result[3] = {0, 0, 0};
            for (int i = 0; i < 10; ++i) {
                const double sx = x + (i + 1) * s * vx, sy = y + (i + 1) * s * vy;
                const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
                const double fx = sx - x0, fy = sy - y0, a = kAlpha[i] / 255.0;
                for (int c = 0; c < 3; ++c) {
                    const double top = texel(x0, y0, c) * (1 - fx) + texel(x0 + 1, y0, c) * fx;
                    const double bottom =
                        texel(x0, y0 + 1, c) * (1 - fx) + texel(x0 + 1, y0 + 1, c) * fx;
                    const double sample = top * (1 - fy) + bottom * fy;
                    result[c] = std::round(sample * (1 - a) + result[c] * a);
                }
            }
            for (int c = 0; c < 3; ++c)
                out[(std::size_t(y) * width + x) * 4 + c] = std::uint8_t(result[c]);
        }
    return out;
}

TEST_F(Image, RadialBlurGivesThePictureOfTheTenBlendedPasses) {
    dir_.write("Velox/Objects/blue.adf", "object=quad.x\n[body]\ntexturefile1=blue.png\n"
                                         "effectfile=mesh.fx\n");
    CVMeshData mesh;
    mesh.parts.push_back(QuadPart("body", 0.5f));
    dir_.write("Velox/Objects/quad.x", MeshBytes(mesh));
    g_settings.radial = true;
    create();
    // A red quad right of the centre and a blue one up left: edges in every
    // cell of the grid, at different distances from the centre.
    auto red = load("quad.adf");
    auto blue = load("blue.adf");
    red->position = {1.2f, -0.3f, 0};
    blue->position = {-1.5f, 0.8f, 0};
    for (auto* model : {red.get(), blue.get()}) {
        model->transform_dirty = true;
        model->rebuild_transform();
    }
    graphics_->set_zoom_target(330);
    g_commands.send("graphics", "change_camera", "", 0);
    for (int i = 0; i < 100; ++i)
        graphics_->step_zoom(0.1f);
    g_commands.clear();
    auto draw = [&] {
        submit(*red);
        submit(*blue);
        return frame();
    };
    g_settings.radial = false;
    auto sharp = draw();
    g_settings.radial = true;
    auto blurred = draw();
    const double s = 2.0 * (graphics_->smoothed_zoom() * 0.005 - 1.0);
    ASSERT_NEAR(s, 1.3, 1e-3);
    auto expected = TenBlendedPasses(sharp, kWidth, kHeight, s);
    EXPECT_GT(Difference(sharp, expected), 60); // the blur moves the edges
    EXPECT_LE(Difference(expected, blurred), 2);
    graphics_->set_zoom_target(200);
}

TEST_F(Image, TexturesAndEffectsAreShared) {
    dir_.write("Velox/Objects/other.adf", "object=quad.x\n[body]\ntexturefile1=red.png\n"
                                          "effectfile=mesh.fx,shared\n");
    create();
    auto a = load("quad.adf");
    auto b = load("other.adf");
    CVDrawable* pa = VFindDrawable(*a, "body");
    CVDrawable* pb = VFindDrawable(*b, "body");
    ASSERT_TRUE(pa->texture(0));
    EXPECT_EQ(pa->texture(0), pb->texture(0));
    EXPECT_EQ(pa->effect(), pb->effect());
    EXPECT_EQ(graphics_->textures()->count(), 1u);
    CVTraceCapture trace;
    graphics_->textures()->unload_all();
    EXPECT_TRUE(trace.contains("1 textures found in memory\n"));
    EXPECT_TRUE(trace.contains("textures unloaded from memory successfully\n"));
}

TEST_F(Image, InterfaceArtKeepsItsFormAcrossTheLevelUnload) {
    // DXT5 and LowTex on: interface art stays uncompressed and whole however it
    // is asked for later, and the unload of a level's start keeps it.
    g_settings.dxt5 = true;
    g_settings.low_tex = true;
    create();
    CVTextureManager& textures = *graphics_->textures();
    textures.set_compression_supported(true);
    CVTexture* art = textures.get("red.png", true, true);
    ASSERT_TRUE(art);
    CVTexture* model = textures.get("blue.png");
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->compressed);
    const std::uint64_t loads = g_load_counters.count(VLoadKind::Texture);
    textures.unload_all(true);
    EXPECT_EQ(textures.find("red.png"), art) << "kept by a level's unload";
    EXPECT_EQ(textures.find("blue.png"), nullptr);
    EXPECT_EQ(textures.get("red.png"), art) << "a draw asks with the defaults";
    EXPECT_EQ(g_load_counters.count(VLoadKind::Texture), loads);

    textures.unload_all(); // the device's end frees everything
    EXPECT_EQ(textures.count(), 0u);
    CVTexture* again = textures.get("red.png");
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->compressed) << "the form it was first asked for";
    EXPECT_EQ(again->base_level, 0);
    EXPECT_EQ(g_load_counters.count(VLoadKind::Texture), loads + 1);
}

TEST_F(Image, CachedGeometryGivesItsBuffersBackWhenItGoes) {
    VGeometryCache().clear();
    create();
    auto model = load("quad.adf");
    submit(*model);
    frame();
    EXPECT_EQ(graphics_->geometry_uploads(), 1u);
    auto copy = model->clone(); // shares the geometry: nothing more to upload
    submit(*copy);
    frame();
    EXPECT_EQ(graphics_->geometry_uploads(), 1u);
    model.reset();
    VGeometryCache().clear();
    EXPECT_EQ(graphics_->geometry_uploads(), 1u) << "still held by the copy";
    copy.reset();
    EXPECT_EQ(graphics_->geometry_uploads(), 0u);
}

TEST_F(Image, AFrameWithAnOpenGLErrorIsReportedFailed) {
    create();
    EXPECT_EQ(graphics_->render_frame(false), S_OK);
    glBindTexture(GL_TEXTURE_2D, 0xBAD); // a name never generated: an invalid operation
    CVTraceCapture trace;
    EXPECT_EQ(graphics_->render_frame(false), E_FAIL);
    EXPECT_TRUE(trace.contains("OpenGL error 0x0502"));
    EXPECT_EQ(graphics_->render_frame(false), S_OK) << "the error is reported once";
}

TEST_F(Image, BadOrMissingEffectIsTracedAndThePartStillDrawn) {
    dir_.write("Velox/Effects/broken.fx", "@pass\n@vertex\nvoid main() { undefined_call(); }\n"
                                          "@fragment\nvoid main() {}\n");
    dir_.write("Velox/Objects/quad.adf", "object=quad.x\n[body]\ntexturefile1=red.png\n"
                                         "effectfile=broken.fx\n");
    dir_.write("Velox/Objects/other.adf", "object=quad.x\n[body]\ntexturefile1=missing.png\n"
                                          "effectfile=absent.fx\n");
    create();
    CVTraceCapture trace;
    auto model = load("quad.adf");
    auto other = load("other.adf");
    EXPECT_TRUE(trace.contains("can't create \"broken.fx\" effect\n"));
    EXPECT_TRUE(trace.contains("effect broken.fx: vertex stage does not compile"));
    EXPECT_TRUE(trace.contains("undefined_call")); // the shader log
    EXPECT_TRUE(trace.contains("can't open \"absent.fx\" effect\n"));
    EXPECT_TRUE(trace.contains("can't load \"missing.png\" texture\n"));
    submit(*model);
    EXPECT_PIXEL_NEAR(centre(frame()), 255, 0, 0); // the built-in lit effect
}

TEST_F(Image, TextureOptions) {
    dir_.write("Velox/Textures/bad.png", "not a picture");
    g_settings.dxt5 = true;
    g_settings.low_tex = true;
    create();
    CVTextureManager& textures = *graphics_->textures();
    CVTexture* packed = textures.get("red.png");
    ASSERT_TRUE(packed);
    EXPECT_TRUE(packed->compressed);
    EXPECT_EQ(packed->base_level, 1);
    CVTexture* kept = textures.get("blue.png", true, true);
    EXPECT_FALSE(kept->compressed);
    EXPECT_EQ(kept->base_level, 0);
    CVTraceCapture trace;
    EXPECT_FALSE(textures.get("bad.png"));
    EXPECT_TRUE(trace.contains("texture bad.png not found\n"));
    auto model = load("quad.adf"); // the compressed texture still draws red
    submit(*model);
    EXPECT_PIXEL_NEAR(centre(frame()), 255, 0, 0);
}

TEST_F(Image, Dxt5WithoutDriverSupportLoadsUncompressed) {
    g_settings.dxt5 = true;
    create();
    CVTextureManager& textures = *graphics_->textures();
    EXPECT_TRUE(textures.compression_supported()) << "Mesa takes S3TC textures";
    textures.set_compression_supported(false); // a driver without them
    CVTraceCapture trace;
    CVTexture* red = textures.get("red.png");
    CVTexture* blue = textures.get("blue.png");
    ASSERT_TRUE(red && blue);
    EXPECT_FALSE(red->compressed || blue->compressed);
    GLint compressed = 1;
    glBindTexture(GL_TEXTURE_2D, red->id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(compressed, GL_FALSE);
    EXPECT_EQ(trace.text(), "DXT5 textures are not supported: loading them uncompressed\n")
        << "traced once";
    auto model = load("quad.adf");
    submit(*model);
    EXPECT_PIXEL_NEAR(centre(frame()), 255, 0, 0);
}

TEST_F(Image, FsaaQualityIsClampedAndTheSceneResolved) {
    g_settings.fsaa = true;
    g_settings.quality = 99;
    CVTraceCapture trace;
    create();
    if (graphics_->fsaa_levels() == 0) {
        EXPECT_TRUE(trace.contains("no FSAA supported\n"));
        EXPECT_FALSE(graphics_->multisampling());
        return;
    }
    EXPECT_TRUE(trace.contains("FSAA supported, "));
    EXPECT_EQ(graphics_->fsaa_quality(), graphics_->fsaa_levels() - 1);
    EXPECT_TRUE(graphics_->multisampling());
    auto model = load("quad.adf");
    submit(*model);
    EXPECT_PIXEL_NEAR(centre(frame()), 255, 0, 0);
}

TEST_F(Image, BloomAndSharpenPickTheirEffectsAndKeepThePicture) {
    g_settings.bloom = true;
    g_settings.sharpen = true;
    create();
    EXPECT_TRUE(graphics_->effects()->find("bloom4_2.fx"));
    EXPECT_FALSE(graphics_->effects()->find("bloom4.fx"));
    auto model = load("quad.adf");
    submit(*model);
    auto picture = frame();
    EXPECT_GT(centre(picture).r, 200);
    EXPECT_LT(centre(picture).g, 60);
    EXPECT_LT(at(picture, 2, 2).r, 20);
}

// The sharpened picture of a frame: frame + (frame - soft) x 0.6, clamped,
// soft being the 3 x 3 box average (edges clamped) stored in 8 bits.
std::vector<std::uint8_t> UnsharpMask(const std::vector<std::uint8_t>& rgba, int w, int h) {
    std::vector<std::uint8_t> out(rgba.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                std::size_t i = (std::size_t(y) * w + x) * 4 + c;
                if (c == 3) {
                    out[i] = rgba[i];
                    continue;
                }
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int sx = std::clamp(x + dx, 0, w - 1), sy = std::clamp(y + dy, 0, h - 1);
                        sum += rgba[(std::size_t(sy) * w + sx) * 4 + c];
                    }
                double soft = std::round(sum / 9.0);
                double value = rgba[i] + (rgba[i] - soft) * 0.6;
                out[i] = std::uint8_t(std::clamp(std::round(value), 0.0, 255.0));
            }
    return out;
}

// Sharpen picks bloom4.fx at 1024 wide and bloom4_2.fx otherwise; both give
// the unsharp mask of the frame (a half-lit quad, so that the edges do not
// clip), its texture reads landing on texel centres.
TEST_F(Image, SharpenIsTheUnsharpMaskOfTheFrame) {
    for (auto [width, height, effect] :
         {std::tuple{kWidth, kHeight, "bloom4_2.fx"}, std::tuple{1024, 768, "bloom4.fx"}}) {
        SCOPED_TRACE(effect);
        g_settings.sharpen = true;
        create(width, height);
        ASSERT_TRUE(graphics_->effects()->find(effect));
        graphics_->set_directional_light({0, 0, 1}, {0.5f, 0.5f, 0.5f, 1});
        auto model = load("quad.adf");
        g_settings.sharpen = false;
        submit(*model);
        auto plain = frame();
        g_settings.sharpen = true;
        submit(*model);
        auto sharpened = frame();
        auto expected = UnsharpMask(plain, width, height);
        EXPECT_GT(Difference(plain, expected), 25); // the edges do change
        EXPECT_LE(Difference(expected, sharpened), 2);
        graphics_.reset();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

TEST_F(Image, InterfaceQuadsAndScreenshot) {
    create();
    CVScreenVertex quad[4];
    const float l = 9.5f, t = 19.5f, r = 49.5f, b = 59.5f;
    quad[0] = {l, t, 1, 1, 0xFF00FF00u, 0, 0};
    quad[1] = {r, t, 1, 1, 0xFF00FF00u, 1, 0};
    quad[2] = {r, b, 1, 1, 0xFF00FF00u, 1, 1};
    quad[3] = {l, b, 1, 1, 0xFF00FF00u, 0, 1};
    const std::uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    graphics_->add_screen_quads("interface.fx", "white.png", quad, indices);
    // The screenshot key's picture goes to the pictures folder.
    CVTempDir pictures;
    const std::filesystem::path folder = pictures.path() / "Pictures";
    setenv("XDG_PICTURES_DIR", folder.c_str(), 1);
    g_commands.send("graphics", "screenshot", "", 0);
    auto picture = frame();
    unsetenv("XDG_PICTURES_DIR");
    EXPECT_PIXEL_NEAR(at(picture, 10, 20), 0, 255, 0); // pixel (10, 20) is inside
    EXPECT_PIXEL_NEAR(at(picture, 49, 59), 0, 255, 0);
    EXPECT_PIXEL_NEAR(at(picture, 50, 60), 0, 0, 0); // the far edge is exclusive
    EXPECT_PIXEL_NEAR(at(picture, 9, 19), 0, 0, 0);
    std::vector<std::filesystem::path> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].extension(), ".png");
    int w = 0, h = 0, n = 0;
    stbi_uc* png = stbi_load(written[0].c_str(), &w, &h, &n, 4);
    ASSERT_TRUE(png);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_EQ(png[(20 * kWidth + 10) * 4 + 1], 255);
    stbi_image_free(png);
}

} // namespace
