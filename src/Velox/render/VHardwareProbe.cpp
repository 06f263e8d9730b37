/*
 * Measures the OpenGL driver by really creating hidden windows and asking their contexts.
 * VProbeGraphics opens one without multisampling to read extensions and limits, then
 * CountMultisampleLevels opens another for each sample count it tries. Each window and context is
 * owned by a CVProbeContext, whose destructor frees them when its scope ends.
 */
#include "Velox/render/VHardwareProbe.h"

#include "Velox/core/VTrace.h"
#include "Velox/render/VGraphics.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

namespace {

// A hidden window with a current context of the given sample count.
struct CVProbeContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    explicit CVProbeContext(int samples) {
        CVGraphics::PrepareWindowAttributes(samples);
        window = SDL_CreateWindow("probe", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window)
            context = SDL_GL_CreateContext(window);
    }
    ~CVProbeContext() {
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
    }
    CVProbeContext(const CVProbeContext&) = delete;
    CVProbeContext& operator=(const CVProbeContext&) = delete;
    bool ok() const { return context != nullptr; }
};

int CountMultisampleLevels(int max_samples) {
    int count = 0;
    for (int samples = 2; samples <= std::min(max_samples, 16); samples *= 2) {
        CVProbeContext probe(samples);
        int got = 0;
        // A driver may grant a context with fewer samples than requested, so the granted count is
        // checked too. With max_samples 8 and every probe passing, 2, 4 and 8 give 3; a failure at
        // 8 gives 2.
        if (!probe.ok() || SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got) != 0 ||
            got < samples)
            break;
        ++count;
    }
    return count;
}

} // namespace

CVGraphicsCaps VProbeGraphics() {
    CVGraphicsCaps caps;
    {
        CVProbeContext probe(0);
        if (!probe.ok()) {
            VTrace("graphics probe: no OpenGL 3.3 context: %s\n", SDL_GetError());
            CVGraphics::PrepareWindowAttributes(0);
            return caps;
        }
        caps.context = true;
        caps.dxt5 = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
        if (epoxy_gl_version() >= 46 ||
            epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
            epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
            GLfloat level = 1;
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &level);
            caps.max_anisotropy = std::clamp(static_cast<int>(level), 1, 16);
        }
        GLint max_samples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
        SDL_GL_MakeCurrent(probe.window, nullptr);
        caps.multisample_levels = CountMultisampleLevels(max_samples);
    }
    // The multisample probes leave their last sample count in the window attributes, so these are
    // reset for the next window.
    CVGraphics::PrepareWindowAttributes(0);
    return caps;
}
