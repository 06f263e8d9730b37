/*
 * Runs the dialogs shown before the game and returns whether the player wants to start it.
 * VRunLauncher reads the config, probes the machine into a CVHardwareCaps and hands that to a
 * CVLauncherWindow, whose loop feeds SDL events to ImGui and draws one of two views. The probe
 * also switches off entries of g_settings that the machine cannot run, so it comes after the
 * config has been read. The options view edits a model that lives only while the view is open; OK
 * commits it and writes the config file, Cancel drops it. SDL video, the GL context and ImGui
 * depend on each other, so they are set up in that order and taken down in reverse.
 */
#include "Halcyra/app/VLauncher.h"

#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VConfig.h"
#include "Velox/files/VFile.h"
#include "Velox/files/VPath.h"
#include "Velox/files/VUserPaths.h"

#include "Velox/render/VGraphics.h"
#include "Velox/render/VHardwareProbe.h"
#include "Velox/render/VPicture.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Both fonts are optional. Without the first the dialogs use ImGui's built-in font, without the
// second draw_start leaves the title off the picture.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kTitleFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kStartWidth = 460, kStartHeight = 330;
constexpr int kOptionsWidth = 640, kOptionsHeight = 482;
// DrawPicture scales the planet and the nebula with this size, but the sun and the fighters sit at
// fixed pixels, so a new size shifts them against each other.
constexpr int kPictureWidth = 436, kPictureHeight = 242;

// What the renderer's probe found, in the launcher's terms: a 3.3 core context
// runs the bloom shaders; "Quality n" stands for 2^(n + 1) samples.
void ProbeGraphics(CVHardwareCaps& caps) {
    const CVGraphicsCaps graphics = VProbeGraphics();
    caps.shader = graphics.context;
    caps.dxt5 = graphics.dxt5;
    caps.max_anisotropy = graphics.max_anisotropy;
    caps.quality_count = graphics.multisample_levels;
    // With 0 levels this becomes false, and VProbeHardware then clears g_settings.fsaa.
    caps.multisample = caps.quality_count > 0;
}

// Screen sizes of display 0. The game runs in a window by default, so the
// common sizes that fit the desktop are offered too: many desktops list only
// their native mode.
std::vector<std::pair<int, int>> DisplaySizes() {
    std::vector<std::pair<int, int>> sizes;
    // A failed query gives a negative count, which simply skips the loop.
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0)
            sizes.emplace_back(mode.w, mode.h);
    }
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        // A 1280x800 desktop gets the first three of these added; 1280x1024 is too tall for it.
        const std::pair<int, int> common[] = {{800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}};
        for (const auto& [w, h] : common)
            if (w <= desktop.w && h <= desktop.h)
                sizes.emplace_back(w, h);
    }
    // SDL lists a size once per refresh rate, and the common sizes may repeat native ones.
    // unique() drops only neighbours, hence the sort first.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

} // namespace

// A size counts as supported when its main.int loads. VBuildModeList gets this function as its
// check, so the archives must be open by then. Even two ints of full length need only 49 bytes of
// the path buffer.
bool VHasInterfaceFolder(int width, int height) {
    char path[64];
    std::snprintf(path, sizeof path, "Velox\\Interface\\%dx%d\\main.int", width, height);
    CVFile file(path);
    return Succeeded(file.load());
}

void VProbeHardware(CVHardwareCaps& caps) {
    // Starting from defaults means a second probe keeps nothing from the first. Without video the
    // mode list stays at its default and only the three graphics flags are cleared.
    caps = CVHardwareCaps{};
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        VTrace("launcher: no video: %s\n", SDL_GetError());
        caps.multisample = caps.shader = caps.dxt5 = false;
    } else {
        ProbeGraphics(caps);
        caps.modes = VBuildModeList(DisplaySizes(), VHasInterfaceFolder);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // The joystick has its own subsystem, so a failure here costs only the joystick flag and
    // leaves the graphics results alone.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
        // SDL reports an error as a negative number, which also ends up as no joystick.
        caps.joystick = SDL_NumJoysticks() > 0;
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    } else {
        caps.joystick = false;
    }
    // These tests only clear settings and never set one: on capable hardware an option the player
    // had turned off stays off.
    if (!caps.multisample)
        g_settings.fsaa = false;
    if (!caps.shader)
        g_settings.bloom = false;
    if (!caps.dxt5)
        g_settings.dxt5 = false;
    // No joystick now leaves the Joystick setting alone: the options show it
    // off and greyed, and a stick plugged in during play is still picked up.
    VTrace("launcher: multisample %d (%d levels), shaders %d, dxt5 %d, anisotropy %d, "
           "joystick %d, %d modes\n",
           caps.multisample, caps.quality_count, caps.shader, caps.dxt5, caps.max_anisotropy,
           caps.joystick, static_cast<int>(caps.modes.size()));
}

namespace {

// The start dialog's picture, drawn at start: a ringed planet lit from a far
// sun, a nebula and a field of stars. RGBA, row by row.
std::vector<std::uint32_t> DrawPicture(int w, int h) {
    // Light is summed here as floats, three per pixel, and may go above 1. The last loop of the
    // function brings it back into byte range.
    std::vector<float> rgb(static_cast<std::size_t>(w * h * 3));
    // Adds light to a pixel and ignores positions outside the picture, so star spikes near an edge
    // need no checks of their own.
    auto add = [&](int x, int y, float r, float g, float b) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        float* p = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
        p[0] += r;
        p[1] += g;
        p[2] += b;
    };
    const float sun_x = 58, sun_y = 46;
    // For 436x242 the centre is near (323, 247) with a radius of about 150. That is just below the
    // bottom edge, so only the upper part of the planet shows.
    const float planet_x = w * 0.74f, planet_y = h * 1.02f, radius = h * 0.62f;
    // The vector has a length of almost exactly 1, so its dot product with a unit surface normal
    // is the cosine of the light's angle. Negative y is up, positive z points at the viewer.
    const float lx = -0.62f, ly = -0.55f, lz = 0.56f; // towards the sun
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float fy = static_cast<float>(y) / h, fx = static_cast<float>(x) / w;
            // Space: a dark blue gradient with two nebula clouds.
            float r = 0.01f + 0.03f * fy, g = 0.015f + 0.02f * fy, b = 0.05f + 0.06f * fy;
            // Each cloud is a bell curve: 1 at its centre, and for this one about 0.37 a third of
            // the picture's width to the side.
            float n1 =
                std::exp(-((fx - 0.35f) * (fx - 0.35f) * 9 + (fy - 0.55f) * (fy - 0.55f) * 14));
            float n2 =
                std::exp(-((fx - 0.62f) * (fx - 0.62f) * 20 + (fy - 0.18f) * (fy - 0.18f) * 30));
            // Ranges from 0.2 to 1. The inner sine bends the vertical stripes of the outer one,
            // which makes the clouds look stirred.
            float swirl = 0.6f + 0.4f * std::sin(fx * 23 + std::sin(fy * 17) * 2.5f);
            r += 0.22f * n1 * swirl + 0.05f * n2;
            g += 0.06f * n1 * swirl + 0.10f * n2 * swirl;
            b += 0.20f * n1 + 0.22f * n2 * swirl;
            // The sun's glow.
            float ds = std::hypot(x - sun_x, y - sun_y);
            // The glow is 1 at the sun and 0.5 at 14 pixels; squared below, that leaves a quarter
            // of the light there.
            float glow = 14.0f / (ds + 14.0f);
            r += 1.0f * glow * glow;
            g += 0.9f * glow * glow;
            b += 0.7f * glow * glow;
            // The planet: a lit sphere with cloud bands and a thin atmosphere.
            float px = (x - planet_x) / radius, py = (y - planet_y) / radius;
            float d2 = px * px + py * py;
            if (d2 < 1) {
                // Depth of the sphere at this pixel. (px, py, pz) is then the unit normal, and the
                // night side's negative cosine is cut to 0.
                float pz = std::sqrt(1 - d2);
                float light = std::max(0.0f, px * lx + py * ly + pz * lz);
                float band = 0.5f + 0.5f * std::sin(py * 26 + std::sin(px * 9) * 1.6f);
                float cloud = 0.5f + 0.5f * std::sin(px * 31 + py * 11 + band * 3);
                float pr = 0.10f + 0.20f * band + 0.25f * cloud * cloud;
                float pg = 0.25f + 0.20f * band + 0.25f * cloud * cloud;
                float pb = 0.45f + 0.15f * band + 0.25f * cloud * cloud;
                // pz falls from 1 in the middle of the disc to 0 at its edge, so this grows
                // towards the edge; the factor light keeps it off the dark side.
                float rim = std::pow(1 - pz, 3.0f) * light;
                // The constant part keeps the night side from turning fully black.
                float shade = 0.03f + light * light * 1.1f;
                // Assigned, not added: the planet hides the nebula and the glow computed above.
                r = pr * shade + 0.3f * rim;
                g = pg * shade + 0.6f * rim;
                b = pb * shade + 0.9f * rim;
            } else {
                // Distance outside the disc in radii. The halo falls to about 0.37 at 0.025 radii,
                // roughly 4 pixels in the 242-pixel-high picture.
                float edge = std::sqrt(d2) - 1;
                float side = std::max(0.0f, -(px * lx + py * ly) / std::sqrt(d2)) * 0.7f + 0.3f;
                float atmosphere = std::exp(-edge * 40) * side;
                r += 0.15f * atmosphere;
                g += 0.45f * atmosphere;
                b += 0.85f * atmosphere;
            }
            float* p = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
    // Stars, not in front of the planet.
    VSrand(1777);
    // The fixed seed gives the same sky at each start. The number and order of the random calls
    // below are part of the picture: one call more or less moves the later stars.
    for (int i = 0; i < 420; ++i) {
        int x = VRand() % w, y = VRand() % h;
        float px = (x - planet_x) / radius, py = (y - planet_y) / radius;
        if (px * px + py * py < 1.0f)
            continue;
        // The product of two random values is mostly small, so bright stars are rare. Passing the
        // 0.8 test below takes a product above about 0.73.
        float v = 0.25f + 0.75f * VRandUnit() * VRandUnit();
        float tint = VRandUnit();
        // A low tint gives a bluish star, a high one a warmer star: red goes from 0.8v to v while
        // blue drops by the same share.
        add(x, y, v * (0.8f + 0.2f * tint), v * 0.9f, v * (1.0f - 0.2f * tint) + 0.1f);
        if (v > 0.8f) {
            // Bright stars get a cross of spikes, 0.35v one pixel out and half of that two pixels
            // out.
            for (int k = 1; k <= 2; ++k) {
                float s = v * 0.35f / static_cast<float>(k);
                add(x + k, y, s, s, s);
                add(x - k, y, s, s, s);
                add(x, y + k, s, s, s);
                add(x, y - k, s, s, s);
            }
        }
    }
    // Three fighters in formation with their engine trails.
    const int ships[3][2] = {{150, 150}, {176, 132}, {184, 166}};
    for (const auto& ship : ships) {
        for (int t = 0; t < 46; ++t) {
            float fade = 1.0f - static_cast<float>(t) / 46;
            // The trail runs left and sinks one row every five pixels. Red and green fade with the
            // square and blue linearly, so it turns blue: half way along they are 0.125, 0.175 and
            // 0.5.
            add(ship[0] - t, ship[1] + t / 5, 0.5f * fade * fade, 0.7f * fade * fade, fade);
        }
        // The hull is a wedge pointing right: six pixels in the middle row, four in the rows next
        // to it, two in the outer ones.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = 0; dx <= 5 - std::abs(dy) * 2; ++dx)
                add(ship[0] + dx, ship[1] + dy, 0.55f, 0.58f, 0.65f);
        add(ship[0] - 1, ship[1], 1.0f, 0.9f, 0.6f);
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        auto channel = [&](int c) {
            float v = rgb[i * 3 + static_cast<std::size_t>(c)];
            // A value of 1 becomes about 0.93, or byte 236; full white is reached near 1.11, and
            // the clamp cuts what lies above.
            v = v / (1.0f + v * 0.35f) * 1.25f; // soft highlights
            return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
        };
        // Red goes in the lowest byte, which in little-endian memory gives the order R, G, B, A.
        // Alpha is always opaque.
        pixels[i] = channel(0) | channel(1) << 8 | channel(2) << 16 | 0xFF000000u;
    }
    return pixels;
}

enum class CVLauncherView { Start, Options };

// The launcher window: one SDL window that shows the start dialog or, resized
// and retitled, the options dialog.
class CVLauncherWindow {
public:
    // Creates nothing yet. Call open() first, and run() only if it returned true, since run()
    // draws through the context and ImGui.
    explicit CVLauncherWindow(const CVHardwareCaps& caps) : caps_(caps) {}
    ~CVLauncherWindow();
    // The window, the context and the picture have one owner; a copy would free them a second
    // time.
    CVLauncherWindow(const CVLauncherWindow&) = delete;
    CVLauncherWindow& operator=(const CVLauncherWindow&) = delete;

    // On false, whatever had been created by then is left for the destructor.
    bool open();
    // Runs until Start (true) or Exit / closing (false).
    bool run();

private:
    void show(CVLauncherView view);
    void draw_start();
    void draw_options();
    void close_options(bool ok);
    bool checkbox(CVOptionBox box);
    static bool combo(const char* label, const char* id, const std::vector<CVComboEntry>& entries,
                      int& index, bool enabled);

    CVHardwareCaps caps_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    // True once both ImGui backends are up; tells the destructor whether to shut them down.
    bool imgui_ = false;
    CVPicture picture_;
    ImFont* title_font_ = nullptr;
    CVLauncherView view_ = CVLauncherView::Start;
    // Set only while the options view is open; draw_options and checkbox dereference it without a
    // check.
    std::unique_ptr<CVOptionsModel> options_;
    // Set by show() and used up by the view's first frame, so the default control takes the focus
    // once and does not pull it back later.
    bool focus_default_ = true;
    int result_ = 0;         // 1 Start, 2 Exit
    std::string save_error_; // shown on the start dialog when OK could not write the options
};

CVLauncherWindow::~CVLauncherWindow() {
    // ImGui's renderer and the picture hold GL objects, so they go before the context, and the
    // context before its window. The guards cover an open() that stopped early.
    if (imgui_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    picture_.release(); // while the context exists
    if (context_)
        SDL_GL_DeleteContext(context_);
    if (window_)
        SDL_DestroyWindow(window_);
}

bool CVLauncherWindow::open() {
    // SDL reads the GL attributes when it creates the window, so setting them later would have no
    // effect on it.
    CVGraphics::PrepareWindowAttributes(0);
    window_ = SDL_CreateWindow("Halcyra", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kStartWidth, kStartHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window_ || !(context_ = SDL_GL_CreateContext(window_))) {
        VTrace("launcher window: %s\n", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files into the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // The file is tried first because ImGui asserts when it is told to load a font it cannot open.
    if (FILE* font = std::fopen(kFontFile, "rb")) {
        std::fclose(font);
        io.Fonts->AddFontFromFileTTF(kFontFile, 15.0f);
    } else {
        io.Fonts->AddFontDefault();
    }
    // Loaded second on purpose: ImGui uses the first font added as its default, which has to be
    // the text font.
    if (FILE* font = std::fopen(kTitleFontFile, "rb")) {
        std::fclose(font);
        title_font_ = io.Fonts->AddFontFromFileTTF(kTitleFontFile, 34.0f);
    }
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0;
    style.FrameRounding = 3;
    style.GrabRounding = 3;
    style.FramePadding = ImVec2(8, 4);
    style.ItemSpacing = ImVec2(8, 6);
    ImGui_ImplSDL2_InitForOpenGL(window_, context_);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    imgui_ = true;

    // The picture is drawn and uploaded once, while the new context is current; afterwards each
    // frame only uses its handle.
    std::vector<std::uint32_t> pixels = DrawPicture(kPictureWidth, kPictureHeight);
    picture_.upload(kPictureWidth, kPictureHeight, pixels.data());
    return true;
}

// Switches the one window between the dialogs. Opening the options builds a new model, so edits
// dropped by Cancel do not come back.
void CVLauncherWindow::show(CVLauncherView view) {
    view_ = view;
    focus_default_ = true;
    bool options = view == CVLauncherView::Options;
    SDL_SetWindowTitle(window_, options ? "Options" : "Halcyra");
    SDL_SetWindowSize(window_, options ? kOptionsWidth : kStartWidth,
                      options ? kOptionsHeight : kStartHeight);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    if (options)
        options_ = std::make_unique<CVOptionsModel>(caps_);
}

void CVLauncherWindow::close_options(bool ok) {
    if (ok && options_) {
        // The commit comes before the write, so the file gets the new choices. With Cancel neither
        // happens.
        options_->commit();
        // Removes the message of an earlier failed write, which would otherwise remain after this
        // one succeeds.
        save_error_.clear();
        if (Succeeded(WriteConfig(VConfigFilePath(), CVConfigWrite::NoSharpen))) {
            VTrace("launcher: options saved\n");
        } else {
            // The player is told on the start dialog; the game still runs
            // with the options chosen, for this time only.
            save_error_ = "Your options could not be saved to " + VResolvePath(VConfigFilePath()) +
                          ". They apply until you leave the game.";
            VTrace("launcher: options not saved\n");
        }
    }
    options_.reset();
    show(CVLauncherView::Start);
}

bool CVLauncherWindow::run() {
    while (result_ == 0) {
        SDL_Event event;
        // Sleeps until an event arrives, but at most 100 ms, so an idle dialog still redraws about
        // ten times a second.
        bool got = SDL_WaitEventTimeout(&event, 100) != 0;
        while (got) {
            // Enter presses the focused control, as Space does.
            if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) &&
                (event.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                 event.key.keysym.scancode == SDL_SCANCODE_KP_ENTER)) {
                // Press and release are both rewritten, or ImGui would see Space go down and never
                // come up. Scancode and symbol change together so that they agree.
                event.key.keysym.scancode = SDL_SCANCODE_SPACE;
                event.key.keysym.sym = SDLK_SPACE;
            }
            ImGui_ImplSDL2_ProcessEvent(&event);
            bool close = event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT &&
                                                    event.window.event == SDL_WINDOWEVENT_CLOSE);
            bool escape = event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE;
            if (close || escape) {
                // Closing the start dialog is Exit; closing the options is Cancel.
                if (view_ == CVLauncherView::Options)
                    close_options(false);
                else
                    result_ = 2;
            }
            // The interface sees key states once per frame: a key's press and
            // release must not fall into the same frame, or the press is lost.
            if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
                break;
            // Takes further events without waiting. Those behind a key event stay queued, and the
            // next pass finds them at once.
            got = SDL_PollEvent(&event) != 0;
        }
        if (result_ != 0)
            break;
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        // A button may change view_ while its dialog is being drawn. That dialog is finished
        // first, and the other one appears in the next frame.
        if (view_ == CVLauncherView::Start)
            draw_start();
        else
            draw_options();
        ImGui::Render();
        int w = 0, h = 0;
        // The size in pixels, which on a high-density display can be larger than the window size.
        SDL_GL_GetDrawableSize(window_, &w, &h);
        VClearFrame(w, h, 0.07f, 0.08f, 0.10f);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(window_);
    }
    return result_ == 1;
}

void CVLauncherWindow::draw_start() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin("start", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    // Taken before the image moves the cursor on: the title and the error band are painted over
    // the picture from this corner.
    ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::Image(reinterpret_cast<ImTextureID>(picture_.handle()),
                 ImVec2(kPictureWidth, kPictureHeight), ImVec2(0, 0), ImVec2(1, 1),
                 ImVec4(1, 1, 1, 1), ImVec4(0.35f, 0.40f, 0.50f, 1));
    if (title_font_) {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        ImVec2 at(origin.x + 18, origin.y + kPictureHeight - 58);
        // Drawn twice, first as a dark shadow two pixels down and to the right.
        draw->AddText(title_font_, 34.0f, ImVec2(at.x + 2, at.y + 2), IM_COL32(0, 0, 0, 160),
                      "HALCYRA");
        draw->AddText(title_font_, 34.0f, at, IM_COL32(235, 240, 255, 255), "HALCYRA");
    }
    if (!save_error_.empty()) {
        // Across the top of the picture, on a dark band: the options OK could not write.
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const float pad = 8, wrap = kPictureWidth - 2 * pad;
        // Measured with the same wrap width as the drawing below, 436 - 16 = 420, so the band
        // grows with the number of lines.
        const ImVec2 size = ImGui::CalcTextSize(save_error_.c_str(), nullptr, false, wrap);
        draw->AddRectFilled(origin, ImVec2(origin.x + kPictureWidth, origin.y + size.y + 2 * pad),
                            IM_COL32(20, 6, 6, 220));
        // A null font and size 0 stand for the current font and its size.
        draw->AddText(nullptr, 0.0f, ImVec2(origin.x + pad, origin.y + pad),
                      IM_COL32(255, 150, 120, 255), save_error_.c_str(), nullptr, wrap);
    }

    ImGui::Dummy(ImVec2(0, 8));
    const float button_w = 132, gap = 12;
    // 3 * 132 + 2 * 12 = 420, which leaves 20 pixels on each side of the 460-pixel window.
    float row = button_w * 3 + gap * 2;
    ImGui::SetCursorPosX((ImGui::GetWindowWidth() - row) * 0.5f);
    if (ImGui::Button("Start", ImVec2(button_w, 34)))
        result_ = 1;
    if (focus_default_) {
        // -1 means the control just submitted, so this must directly follow the Start button.
        // Enter then starts the game right away.
        ImGui::SetKeyboardFocusHere(-1);
        focus_default_ = false;
    }
    ImGui::SameLine(0, gap);
    if (ImGui::Button("Options", ImVec2(button_w, 34)))
        show(CVLauncherView::Options);
    ImGui::SameLine(0, gap);
    if (ImGui::Button("Exit", ImVec2(button_w, 34)))
        result_ = 2;
    ImGui::End();
}

// ImGui edits a local copy, and the model is told through set_box only when the player really
// changed it.
bool CVLauncherWindow::checkbox(CVOptionBox box) {
    bool enabled = options_->box_enabled(box);
    bool value = options_->box(box);
    ImGui::BeginDisabled(!enabled);
    bool changed = ImGui::Checkbox(CVOptionsModel::box_label(box), &value);
    ImGui::EndDisabled();
    if (changed)
        options_->set_box(box, value);
    return changed;
}

// Writes the choice straight into index, which is a field of the options model. Returns true when
// an entry was clicked, even the one already selected.
bool CVLauncherWindow::combo(const char* label, const char* id,
                             const std::vector<CVComboEntry>& entries, int& index, bool enabled) {
    ImGui::TextUnformatted(label);
    ImGui::BeginDisabled(!enabled);
    ImGui::SetNextItemWidth(-1);
    // An index outside the list, as with an empty one, shows a blank preview and reads no entry.
    const char* preview =
        index >= 0 && index < static_cast<int>(entries.size()) ? entries[index].text.c_str() : "";
    bool changed = false;
    if (ImGui::BeginCombo(id, preview)) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            bool selected = static_cast<int>(i) == index;
            if (ImGui::Selectable(entries[i].text.c_str(), selected)) {
                index = static_cast<int>(i);
                changed = true;
            }
            // Opens the list with the current entry focused and in view.
            if (selected)
                ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
    return changed;
}

void CVLauncherWindow::draw_options() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin("options", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    CVOptionsModel& m = *options_;
    // Two equal columns with a gap of 12: with ImGui's default padding of 8 that is (624 - 12) / 2
    // = 306 each.
    const float column = (ImGui::GetContentRegionAvail().x - 12) * 0.5f;
    const float panel_h = 364;

    ImGui::BeginChild("video", ImVec2(column, panel_h), true);
    ImGui::TextDisabled("Video");
    combo("Video Resolution", "##resolution", m.modes(), m.mode_index, !m.modes().empty());
    // Must stay right after the resolution list, which it gives the first keyboard focus.
    if (focus_default_) {
        ImGui::SetKeyboardFocusHere(-1);
        focus_default_ = false;
    }
    combo("Anisotropic Filtering", "##anisotropy", m.anisotropy(), m.anisotropy_index, true);
    combo("Antialiasing", "##antialiasing", m.quality(), m.quality_index, m.quality_enabled());
    ImGui::Spacing();
    ImGui::TextDisabled("Sound");
    combo("Frequency", "##frequency", m.frequency(), m.frequency_index, true);
    combo("Bitrate", "##bitrate", m.bitrate(), m.bitrate_index, true);
    ImGui::EndChild();

    ImGui::SameLine(0, 12);
    ImGui::BeginChild("effects", ImVec2(column, panel_h), true);
    ImGui::TextDisabled("Effects");
    for (CVOptionBox box :
         {CVOptionBox::Bloom, CVOptionBox::MotionBlur, CVOptionBox::LowTex, CVOptionBox::Dxt5,
          CVOptionBox::AnimatedLights, CVOptionBox::Tails, CVOptionBox::Gibs, CVOptionBox::Rocket,
          CVOptionBox::Lens, CVOptionBox::Smoke, CVOptionBox::Sparks})
        checkbox(box);
    ImGui::EndChild();

    ImGui::Dummy(ImVec2(0, 2));
    ImGui::TextDisabled("Controls");
    ImGui::SameLine(0, 16);
    checkbox(CVOptionBox::Joystick);
    ImGui::SameLine(0, 16);
    checkbox(CVOptionBox::Invert);
    ImGui::SameLine(0, 16);
    checkbox(CVOptionBox::SimpleControls);

    ImGui::Separator();
    const float preset_w = 128;
    if (ImGui::Button("Normal Quality", ImVec2(preset_w, 30)))
        m.apply_preset(CVQualityPreset::Normal);
    ImGui::SameLine();
    if (ImGui::Button("Good Quality", ImVec2(preset_w, 30)))
        m.apply_preset(CVQualityPreset::Good);
    ImGui::SameLine();
    if (ImGui::Button("Perfect Quality", ImVec2(preset_w, 30)))
        m.apply_preset(CVQualityPreset::Perfect);
    const float ok_w = 84;
    // Places OK and Cancel against the right edge: 640 - 8 - 168 - 8 = 456 is where OK begins, and
    // Cancel ends 8 pixels before the border.
    ImGui::SameLine(ImGui::GetWindowWidth() - ImGui::GetStyle().WindowPadding.x - ok_w * 2 - 8);
    bool ok = ImGui::Button("OK", ImVec2(ok_w, 30));
    ImGui::SameLine(0, 8);
    bool cancel = ImGui::Button("Cancel", ImVec2(ok_w, 30));
    ImGui::End();
    // Kept for last: close_options deletes the model that m refers to, and ImGui's Begin and End
    // must be paired before the view changes.
    if (ok || cancel)
        close_options(ok);
}

} // namespace

// True means start the game. Exit, missing video and a window that could not be opened all return
// false.
bool VRunLauncher() {
    // Only the first character is compared, so "1" and "10" both count. This path returns before
    // the config is read and the hardware probed, so the probe's corrections to g_settings are not
    // made either.
    if (const char* autostart = std::getenv("VELOX_AUTOSTART"); autostart && *autostart == '1') {
        VTrace("launcher: autostart\n");
        return true;
    }
    // Video stays up from the probe to the dialog: one connection to the
    // display for both (the probe's own start and stop of video only count).
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        VTrace("launcher: no video: %s\n", SDL_GetError());
        return false;
    }
    // The data layer is opened for the launcher's reads only; the application
    // opens it again at init.
    OpenArchives();
    ReadConfig(VConfigFilePath(), CVConfigRead::Launcher);
    CVHardwareCaps caps;
    // Needs the archives still open, because the mode list looks for interface files, and follows
    // ReadConfig so that its corrections to the settings come last.
    VProbeHardware(caps);
    VCloseArchives();

    bool start = false;
    {
        // The inner block makes the window's destructor run before video is shut down below.
        CVLauncherWindow window(caps);
        if (window.open()) {
            VTrace("launcher: window open\n");
            start = window.run();
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    VTrace("launcher: %s\n", start ? "start" : "exit");
    return start;
}
