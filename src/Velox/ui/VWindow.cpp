/*
 * Builds, animates and draws the quad of an interface element, and turns pointer events into
 * commands and hook calls. set_position computes the four corners and stores them twice, as the
 * drawn quad and as an untouched copy. While an effect or rotation is on, update starts again from
 * that copy, applies the effect, then the rotation, and hands the result to the installed
 * services. A new size factor changes no vertices by itself; it shows once set_position has built
 * the quad again.
 */
#include "Velox/ui/VWindow.h"

#include "Velox/audio/VAudio.h"
#include "Velox/audio/VSound.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/render/VGraphics.h"

#include <algorithm>
#include <cmath>

namespace {

// The engine's services: the graphics device's managers and interface layer,
// the sound engine's shared sounds.
class CVEngineServices : public CVInterfaceServices {
public:
    // Interface textures keep their format and full detail.
    void load_texture(const std::string& name) override {
        if (CVTextureManager* textures = VTextures())
            textures->get(name, true, true);
    }
    void load_effect(const std::string& name) override {
        if (CVEffectManager* effects = VEffects())
            effects->get(name);
    }
    void draw(const CVWindow& element, const std::string& texture) override {
        g_graphics.add_screen_quads(element.effect_name(), texture, element.vertices(),
                                    element.indices());
    }
    CVSound* sound(const std::string& file) override { return g_audio.get_sound(file, 0, false); }
    // Shared sounds may still be running from the last request, so the rewind makes them start
    // over from the beginning.
    void play(CVSound* sound) override {
        sound->rewind();
        sound->play(false);
    }
};

CVEngineServices g_engine_services;
// Not null at any time: it starts at the engine's object and the setter replaces null by it, so it
// is dereferenced unchecked.
CVInterfaceServices* g_services = &g_engine_services;

} // namespace

CVInterfaceServices& VInterfaceServices() {
    return *g_services;
}

void VSetInterfaceServices(CVInterfaceServices* services) {
    g_services = services ? services : &g_engine_services;
}

// ---------------------------------------------------------------------------
// CVWindow

CVWindow::CVWindow(std::string name, float width, float height, float tx, float ty, float twidth,
                   float theight)
    : name_(std::move(name)), width_(width), height_(height), half_width_(width / 2),
      half_height_(height / 2), tx_(tx), ty_(ty), twidth_(twidth), theight_(theight) {
    // Two triangles sharing the diagonal 0-2, both wound the same way. The numbers rely on
    // build_quad listing the corners as top-left, top-right, bottom-right, bottom-left.
    indices_ = {0, 2, 1, 0, 3, 2};
    build_quad(tx_, ty_);
}

CVWindow::~CVWindow() = default;

float CVWindow::scale_x() const {
    return unscaled_ ? g_settings.interface_scale_x : 1.0f;
}
float CVWindow::scale_y() const {
    return unscaled_ ? g_settings.interface_scale_y : 1.0f;
}

void CVWindow::set_position(float x, float y) {
    x_ = x;
    y_ = y;
    build_quad(tx_, ty_);
}

void CVWindow::build_quad(float ox, float oy) {
    float sx = scale_x(), sy = scale_y();
    // Half a unit comes off after the division, whatever the scale. Position 100, width 64, size
    // factor 1 and scale 2 give left 49.5 and right 81.5.
    float left = x_ / sx - 0.5f;
    float top = y_ / sy - 0.5f;
    // The size factor moves right and bottom only, so the element grows from its top-left corner
    // and shows the same texture section stretched.
    float right = (size_factor_ * width_ + x_) / sx - 0.5f;
    float bottom = (size_factor_ * height_ + y_) / sy - 0.5f;
    // A texture size of 0 (a key left out of the file) would divide by zero:
    // such an element shows its whole texture instead.
    float u0 = twidth_ != 0 ? ox / twidth_ : 0.0f;
    float v0 = theight_ != 0 ? oy / theight_ : 0.0f;
    // Texture origin 32, width 64 and texture width 256 give u from 0.125 to 0.375.
    float u1 = twidth_ != 0 ? u0 + width_ / twidth_ : 1.0f;
    float v1 = theight_ != 0 ? v0 + height_ / theight_ : 1.0f;
    vertices_ = {{left, top, 1, 1, color_, u0, v0},
                 {right, top, 1, 1, color_, u1, v0},
                 {right, bottom, 1, 1, color_, u1, v1},
                 {left, bottom, 1, 1, color_, u0, v1}};
    built_ = vertices_;
}

void CVWindow::set_color(std::uint32_t color) {
    color_ = color;
    for (auto& vertex : vertices_)
        vertex.diffuse = color;
    // Without this, the next update with an effect or rotation would copy the old colour back.
    for (auto& vertex : built_)
        vertex.diffuse = color;
}

void CVWindow::set_vertex_effect(std::unique_ptr<CVVertexEffect> effect) {
    vertex_effect_ = std::move(effect);
}

const std::string& CVWindow::texture_drawn() const {
    return textures_.empty() ? fallback_texture_ : textures_.front();
}

// Rotates the built quad about the element centre by the current angle. The
// corners are always taken from the quad as built, so the angle is absolute.
void CVWindow::rotate_vertices() {
    float cx = (x_ + half_width_) / scale_x();
    float cy = (y_ + half_height_) / scale_y();
    float c = std::cos(angle_), s = std::sin(angle_);
    for (std::size_t i = 0; i < vertices_.size() && i < built_.size(); ++i) {
        float dx = built_[i].x - cx, dy = built_[i].y - cy;
        // Screen y grows downwards, so a positive angle turns clockwise: a quarter turn takes the
        // offset (10, 0) to (0, 10).
        vertices_[i].x = cx + dx * c - dy * s;
        vertices_[i].y = cy + dx * s + dy * c;
    }
}

Status CVWindow::update(float dt) {
    // A derived element can fill vertices_ with another count than the stored quad; copying would
    // then wipe its vertices, so the step is skipped.
    if ((vertex_effect_ || rotating_) && built_.size() == vertices_.size()) {
        vertices_ = built_;
        if (vertex_effect_) {
            vertex_effect_->update(dt);
            vertex_effect_->apply(built_, vertices_);
        }
        if (rotating_) {
            // The angle is in radians, as cos and sin take it, so the speed is radians per unit of
            // dt.
            angle_ += dt * rotation_speed_;
            rotate_vertices();
        }
    }
    // A hidden element has still advanced its effect and angle above.
    if (visible_ && !vertices_.empty())
        VInterfaceServices().draw(*this, texture_drawn());
    return S_OK;
}

bool CVWindow::contains(float x, float y) const {
    return x >= x_ && x < x_ + width_ && y >= y_ && y < y_ + height_;
}

void CVWindow::post(const char* command) const {
    g_commands.send("window", command, name_, 0);
}

void CVWindow::play_sound(std::string_view role) {
    if (CVSound* s = sound(role))
        VInterfaceServices().play(s);
}

bool CVWindow::mouse_move(int x, int y, CVWindow*& hit) {
    if (!contains(static_cast<float>(x), static_cast<float>(y)))
        return false;
    // Set before the hook answers: an element whose on_over returns false has still claimed hit
    // and posted mouse_over. A miss leaves hit as the caller passed it.
    hit = this;
    post("mouse_over");
    return on_over(x, y);
}

void CVWindow::mouse_leave(int x, int y) {
    if (contains(static_cast<float>(x), static_cast<float>(y)))
        return;
    post("mouse_out");
    on_out(x, y);
}

void CVWindow::mouse_down(int button) {
    // The hook runs before the command goes out, here and on release, so changes it makes are in
    // place when the command is read.
    on_down(button);
    post("mouse_down");
}

void CVWindow::mouse_up(int button) {
    on_up(button);
    if (button == 0)
        post("mouse_up");
}
