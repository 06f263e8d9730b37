// The hardware probe on the machine's OpenGL driver (software OpenGL under Xvfb).
#include "Velox/render/VGraphics.h"
#include "Velox/render/VHardwareProbe.h"
#include "test_util.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A window created with whatever attributes are set; its context current.
struct CVWindowWithContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    CVWindowWithContext() {
        window =
            SDL_CreateWindow("probe test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window)
            context = SDL_GL_CreateContext(window);
    }
    ~CVWindowWithContext() {
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
    }
    CVWindowWithContext(const CVWindowWithContext&) = delete;
    CVWindowWithContext& operator=(const CVWindowWithContext&) = delete;
    int attribute(SDL_GLattr which) const {
        int value = -1;
        SDL_GL_GetAttribute(which, &value);
        return value;
    }
};

class HardwareProbe : public ::testing::Test {
protected:
    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            VELOX_NO_GL_DEVICE(std::string("no display: ") + SDL_GetError());
        video_ = true;
    }
    void TearDown() override {
        if (video_)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool video_ = false;
};

// The top level it reports really gives a multisampled window, and the windows
// made after it (the launcher's, the game's) are single-sampled 3.3 core ones
// with a depth buffer, whatever sample count it tried last.
TEST_F(HardwareProbe, ReportedLevelsWorkAndTheAttributesAreTheDevicesAfterwards) {
    const CVGraphicsCaps caps = VProbeGraphics();
    if (!caps.context)
        VELOX_NO_GL_DEVICE("no OpenGL 3.3 context: " + std::string(SDL_GetError()));
    EXPECT_GE(caps.max_anisotropy, 1);
    EXPECT_LE(caps.max_anisotropy, 16);
    EXPECT_GE(caps.multisample_levels, 0);
    EXPECT_LE(caps.multisample_levels, 4); // 2, 4, 8 and 16 samples at most

    {
        CVWindowWithContext after;
        ASSERT_NE(after.context, nullptr) << SDL_GetError();
        EXPECT_EQ(after.attribute(SDL_GL_MULTISAMPLEBUFFERS), 0);
        EXPECT_EQ(after.attribute(SDL_GL_MULTISAMPLESAMPLES), 0);
        EXPECT_EQ(after.attribute(SDL_GL_CONTEXT_PROFILE_MASK), SDL_GL_CONTEXT_PROFILE_CORE);
        EXPECT_GE(after.attribute(SDL_GL_DEPTH_SIZE), 24);
    }
    if (caps.multisample_levels > 0) {
        const int samples = 2 << (caps.multisample_levels - 1);
        CVGraphics::PrepareWindowAttributes(samples);
        CVWindowWithContext top;
        EXPECT_NE(top.context, nullptr) << samples << " samples: " << SDL_GetError();
        EXPECT_GE(top.attribute(SDL_GL_MULTISAMPLESAMPLES), samples);
        CVGraphics::PrepareWindowAttributes(0);
    }
}

} // namespace
