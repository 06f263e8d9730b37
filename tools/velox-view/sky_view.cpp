// The viewer's sky box mode: reads a sky box file of Velox\Skybox and places
// its objects around a camera at the origin the way the backdrop does, so a
// content maker sees the scene the game puts behind a level.
//
// File layout (one label word, then the values, per line):
//   scale s | sky NAME | sun NAME | sun position x y z | sun size | sun colour
//   r g b | ambient r g b | count A, then per entry NAME, x y z, size, roll |
//   count B, C and D, then per entry NAME, x y z, size, d, e, f
// Placement (positions and sizes times the scale, dir = normalise(-position)):
//   sky model   Scaling(6)
//   sun, list A Scaling(size) x RotationAxis((-dir.y, dir.x, 0), acos(dir.z))
//               [x RotationAxis(dir, roll) for list A] x Translation(position)
//   lists B, D  Scaling(size) x RotationAxis((0, -dir.z, dir.y), acos(dir.x)) x
//               RotationX(-e) x RotationAxis(y, -f) x RotationAxis(dir, d) x
//               Translation(position)
// The scene light is the sun: direction -position, colour / 255. List C holds
// volume clouds, which the viewer does not draw (it says how many it skipped).
#include "sky_view.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VNumber.h"
#include "Velox/core/VText.h"
#include "Velox/files/VFile.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VLoader.h"
#include "Velox/sys/VApplication.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The file's lines as values without their label.
class CVSkyLines {
public:
    bool load(const std::string& file) {
        CVFile data("Velox\\Skybox\\" + file);
        if (Failed(data.load()))
            return false;
        CVTextReader reader(data.data(), static_cast<std::size_t>(data.size()));
        std::string line;
        while (reader.read_line(line)) {
            std::vector<std::string> words;
            CVTokenizer tokens(line, " ", true);
            std::string word;
            while (tokens.next(word))
                if (!word.empty() && word != " ")
                    words.push_back(word);
            if (!words.empty())
                words.erase(words.begin());
            lines_.push_back(words);
        }
        return true;
    }
    std::string name() { return value(0); }
    float number() { return VReadFloat(value(0)); }
    D3DXVECTOR3 vector() {
        const std::vector<std::string>& w = next();
        auto at = [&](std::size_t i) { return i < w.size() ? VReadFloat(w[i]) : 0.0f; };
        return {at(0), at(1), at(2)};
    }
    bool ended() const { return next_ > lines_.size(); }

private:
    const std::vector<std::string>& next() {
        static const std::vector<std::string> kNone;
        return next_ < lines_.size() ? lines_[next_++] : (++next_, kNone);
    }
    std::string value(std::size_t i) {
        const std::vector<std::string>& w = next();
        return i < w.size() ? w[i] : std::string();
    }
    std::vector<std::vector<std::string>> lines_;
    std::size_t next_ = 0;
};

D3DXMATRIX Multiply(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, &a, &b);
    return out;
}

// RotationAxis that stays finite when the axis vanishes (dir on the turning axis).
D3DXMATRIX Turn(D3DXVECTOR3 axis, float angle, const D3DXMATRIX& flip) {
    D3DXMATRIX out;
    if (D3DXVec3Length(&axis) > 1e-6f)
        D3DXMatrixRotationAxis(&out, &axis, angle);
    else if (angle > 1.0f)
        out = flip;
    else
        D3DXMatrixIdentity(&out);
    return out;
}

struct SPlaced {
    std::unique_ptr<CVGameObject> model;
    std::string name;
};

} // namespace

int ViewSkyBox(const std::string& file, const std::string& png, int frames, float angle) {
    CVSkyLines in;
    if (!in.load(file)) {
        std::fprintf(stderr, "velox-view: can't open Velox\\Skybox\\%s\n", file.c_str());
        return 1;
    }
    const float s = in.number();
    const std::string sky_name = in.name(), sun_name = in.name();
    const D3DXVECTOR3 sun_position = in.vector() * s;
    const float sun_size = in.number() * s;
    const D3DXVECTOR3 sun_colour = in.vector();
    in.vector(); // ambient: the renderer's shared ambient is the game's business

    std::vector<SPlaced> placed;
    int missing = 0;
    auto place = [&](const std::string& name, const D3DXMATRIX& world) {
        SPlaced p{nullptr, name};
        if (Failed(LoadObject(name, p.model)) || !p.model) {
            std::fprintf(stderr, "velox-view: %s names %s, which does not load\n", file.c_str(),
                         name.c_str());
            ++missing;
            return;
        }
        p.model->never_culled = true;
        p.model->set_world_matrix(world);
        placed.push_back(std::move(p));
    };
    D3DXMATRIX flip_y, flip_x, scaling, translation;
    D3DXMatrixRotationY(&flip_y, D3DX_PI);
    D3DXMatrixRotationX(&flip_x, D3DX_PI);
    D3DXMatrixScaling(&scaling, 6, 6, 6);
    place(sky_name, scaling);
    auto facing_z = [&](const D3DXVECTOR3& position, float size) {
        D3DXVECTOR3 dir = -position;
        D3DXVec3Normalize(&dir, &dir);
        D3DXMatrixScaling(&scaling, size, size, size);
        return std::make_pair(
            dir, Multiply(scaling, Turn({-dir.y, dir.x, 0},
                                        std::acos(std::clamp(dir.z, -1.0f, 1.0f)), flip_y)));
    };
    {
        auto [dir, r] = facing_z(sun_position, sun_size);
        D3DXMatrixTranslation(&translation, sun_position.x, sun_position.y, sun_position.z);
        place(sun_name, Multiply(r, translation));
    }
    int clouds = 0;
    for (int list = 0; list < 4 && !in.ended(); ++list) {
        const int count = static_cast<int>(in.number());
        for (int i = 0; i < count && !in.ended(); ++i) {
            const std::string name = in.name();
            const D3DXVECTOR3 position = in.vector() * s;
            const float size = in.number() * s;
            D3DXMatrixTranslation(&translation, position.x, position.y, position.z);
            if (list == 0) {
                const float roll = in.number();
                auto [dir, r] = facing_z(position, size);
                place(name, Multiply(Multiply(r, Turn(dir, roll, flip_y)), translation));
                continue;
            }
            const float d = in.number(), e = in.number(), f = in.number();
            if (list == 2) {
                ++clouds;
                continue;
            }
            D3DXVECTOR3 dir = -position;
            D3DXVec3Normalize(&dir, &dir);
            D3DXMATRIX r, tilt, yaw;
            D3DXMatrixScaling(&scaling, size, size, size);
            D3DXMatrixRotationX(&tilt, -e);
            D3DXMatrixRotationY(&yaw, -f);
            r = Multiply(scaling, Turn({0, -dir.z, dir.y},
                                       std::acos(std::clamp(dir.x, -1.0f, 1.0f)), flip_x));
            r = Multiply(Multiply(Multiply(r, tilt), yaw), Turn(dir, d, flip_x));
            place(name, Multiply(r, translation));
        }
    }
    if (in.ended())
        std::fprintf(stderr, "velox-view: %s ends early (a count does not match its entries)\n",
                     file.c_str());
    if (clouds > 0)
        std::printf("velox-view: %d volume clouds of %s are not drawn by the viewer\n", clouds,
                    file.c_str());

    D3DXVECTOR3 light = -sun_position;
    D3DXVec3Normalize(&light, &light);
    g_graphics.set_directional_light(
        light, {sun_colour.x / 255, sun_colour.y / 255, sun_colour.z / 255, 1});
    // The camera looks at the sun, turned about the vertical axis by the angle.
    const float sun_yaw = std::atan2(sun_position.x, sun_position.z);
    const float horizontal =
        std::sqrt(sun_position.x * sun_position.x + sun_position.z * sun_position.z);
    const float sun_pitch = std::atan2(sun_position.y, std::max(horizontal, 1e-3f));
    float far_plane = 1000;
    for (const SPlaced& p : placed) {
        D3DXVECTOR3 corner = p.model->box().world_max() - p.model->box().world_min();
        far_plane = std::max(far_plane, D3DXVec3Length(&corner) * 4);
    }
    auto frame = [&](float dt, float yaw) {
        const float aspect = float(g_graphics.width()) / float(g_graphics.height());
        D3DXVECTOR3 look(std::sin(sun_yaw + yaw) * std::cos(sun_pitch), std::sin(sun_pitch),
                         std::cos(sun_yaw + yaw) * std::cos(sun_pitch));
        g_graphics.set_camera({0, 0, 0}, look, {0, 1, 0}, D3DX_PI / 3, aspect, 1.0f, far_plane);
        g_frame_time = dt;
        for (SPlaced& p : placed)
            p.model->update(dt);
        g_graphics.render_frame(png.empty());
        g_commands.sweep();
    };
    if (!png.empty()) {
        for (int i = 0; i < frames; ++i)
            frame(1.0f / 30.0f, angle);
        if (Failed(g_graphics.screenshot(png))) {
            std::fprintf(stderr, "velox-view: can't write %s\n", png.c_str());
            return 1;
        }
        return missing > 0 ? 1 : 0;
    }
    float yaw = angle;
    Uint64 last = SDL_GetPerformanceCounter();
    for (bool quit = false; !quit;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            quit = quit || event.type == SDL_QUIT ||
                   (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE);
        Uint64 now = SDL_GetPerformanceCounter();
        float dt =
            std::min(float(double(now - last) / double(SDL_GetPerformanceFrequency())), 0.1f);
        last = now;
        yaw += dt * 0.2f;
        frame(dt, yaw);
    }
    return missing > 0 ? 1 : 0;
}
