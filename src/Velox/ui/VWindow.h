// The interface element base: CVWindow, one textured screen-space quad with its
// mouse protocol, and the services (renderer, sound) every element uses. The
// element kinds built on it and the screens that own them are in VInterface.h;
// fonts (VFont.h) are elements too.
#pragma once

#include "Velox/core/VObject.h"
#include "Velox/core/VStatus.h"
#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VVertexEffects.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CVFont;
class CVSound;
class CVWindow;

class CVInterfaceServices {
public:
    virtual ~CVInterfaceServices() = default;
    // Texture and effect loading (interface textures keep full detail).
    virtual void load_texture(const std::string&) {}
    virtual void load_effect(const std::string&) {}
    // Queues an element's quads for this frame's interface layer.
    virtual void draw(const CVWindow&, const std::string& /*texture*/) {}
    // The shared sound of a file in "Velox\Sounds", or null.
    virtual CVSound* sound(const std::string&) { return nullptr; }
    // Rewinds and plays a sound (never null).
    virtual void play(CVSound*) {}
};

// The installed services; the engine's own when none is installed.
CVInterfaceServices& VInterfaceServices();
// Installs services (not owned); null restores the engine's own.
void VSetInterfaceServices(CVInterfaceServices* services);

class CVWindow : public CVObject {
public:
    CVWindow(std::string name, float width, float height, float tx, float ty, float twidth,
             float theight);
    ~CVWindow() override;

    Status init() override { return S_OK; }
    Status update(float dt) override;

    const std::vector<std::uint16_t>& indices() const { return indices_; }
    const std::vector<CVScreenVertex>& vertices() const { return vertices_; }
    int index_count() const { return static_cast<int>(indices_.size()); }
    int vertex_count() const { return static_cast<int>(vertices_.size()); }

    // Stores the position (screen pixels of the top-left corner) and rebuilds the quad.
    virtual void set_position(float x, float y);

    // Mouse protocol, driven by CVInterface. mouse_move reports a hit and sets `hit`.
    virtual bool mouse_move(int x, int y, CVWindow*& hit);
    virtual void mouse_leave(int x, int y);
    virtual void mouse_down(int button);
    virtual void mouse_up(int button);
    // Hooks for the element kinds; on_over returns whether the move counts as a hit.
    virtual bool on_over(int, int) { return true; }
    virtual void on_out(int, int) {}
    virtual void on_down(int) {}
    virtual void on_up(int) {}
    // Half-open rectangle test at the element's position and size.
    virtual bool contains(float x, float y) const;

    const std::string& name() const { return name_; }
    float x() const { return x_; }
    float y() const { return y_; }
    float width() const { return width_; }
    float height() const { return height_; }

    bool visible() const { return visible_; }
    void set_visible(bool on) { visible_ = on; }
    bool active() const { return active_; }
    void set_active(bool on) { active_ = on; }
    bool unscaled() const { return unscaled_; }
    void set_unscaled(bool on) { unscaled_ = on; }

    // Texture names; the first is drawn, the fallback when there is none.
    std::vector<std::string>& textures() { return textures_; }
    const std::vector<std::string>& textures() const { return textures_; }
    void set_fallback_texture(std::string name) { fallback_texture_ = std::move(name); }
    const std::string& texture_drawn() const;
    const std::string& effect_name() const { return effect_name_; }
    void set_effect_name(std::string name) { effect_name_ = std::move(name); }
    CVVertexEffect* vertex_effect() const { return vertex_effect_.get(); }
    void set_vertex_effect(std::unique_ptr<CVVertexEffect> effect);

    // ARGB colour of the quad's vertices (opaque white by default).
    std::uint32_t color() const { return color_; }
    void set_color(std::uint32_t color);
    // Multiplies the drawn size (not the hit rectangle).
    float size_factor() const { return size_factor_; }
    void set_size_factor(float factor) { size_factor_ = factor; }

    void set_rotation(bool rotating, float speed) {
        rotating_ = rotating;
        rotation_speed_ = speed;
    }
    float angle() const { return angle_; }
    void set_angle(float angle) { angle_ = angle; }

protected:
    // Rebuilds the quad at the current position with the texture origin (ox, oy).
    void build_quad(float ox, float oy);
    // Divisors for the unscaled flag: the interface scale, or 1.
    float scale_x() const;
    float scale_y() const;
    // Posts a command with this element's name on the mailbox "window".
    void post(const char* command) const;
    // Rewinds and plays the sound of a role; nothing when none is registered.
    void play_sound(std::string_view role);

    std::string name_;
    std::vector<CVScreenVertex> vertices_;
    std::vector<std::uint16_t> indices_;
    bool visible_ = true;
    bool active_ = true;
    std::vector<std::string> textures_;
    std::string fallback_texture_;
    std::string effect_name_;
    std::unique_ptr<CVVertexEffect> vertex_effect_;
    float x_ = 0, y_ = 0;
    float width_, height_;
    float half_width_, half_height_;
    float tx_, ty_, twidth_, theight_;
    float size_factor_ = 1.0f;
    std::uint32_t color_ = 0xFFFFFFFFu;
    bool rotating_ = false;
    float rotation_speed_ = 0;
    float angle_ = 0;
    bool unscaled_ = false;

private:
    // The quad as built by set_position, before effects and rotation.
    std::vector<CVScreenVertex> built_;
    void rotate_vertices();
};
