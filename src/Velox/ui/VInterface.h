// Interface elements: the screens of the game and the heads-up display.
//
// A CVInterface owns a list of elements read from an interface file
// (VInterfaceLoader.h) and a table of mouse cursors. It reads the mailbox
// "mouse" (commands "move" x,y / "down" button,x,y / "up" button,x,y), finds the
// topmost active, visible element under the pointer and passes it the events.
// Elements never call the screens: they post ("mouse_over" | "mouse_out" |
// "mouse_down" | "mouse_up", element name) with keep 0 on the mailbox "window",
// and each screen reads that mailbox in its own update.
//
// Elements are screen-space quads in pixels of the screen:
//   CVWindow   one textured quad (four 28-byte vertices, six 16-bit indices),
//              optionally rotating or animated by a vertex effect;
//   CVButton   a window with three texture sub-rectangles (normal, lit, pressed)
//              and the sounds "over" and "click";
//   CVTextBox  wrapped, optionally centred and typed-out text drawn with up to
//              three fonts (VFont.h).
// Quads carry the usual half-pixel shift (-0.5) so texels meet pixel centres.
// An element whose unscaled flag is set has its position and size divided by
// the interface scale when its quad is built, so code can place it in screen
// pixels while file values are already scaled.
//
// What the elements need from the renderer and the sound engine goes through
// CVInterfaceServices. By default they are the graphics device (textures and
// effects from its managers, quads into its interface layer) and the sound
// engine; tests and tools may install their own.
#pragma once

#include "Velox/scene/VDrawable.h"
#include "Velox/core/VObject.h"
#include "Velox/core/VStatus.h"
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

class CVButton : public CVWindow {
public:
    // Registers the sounds "over" (type.wav) and "click" (select.wav).
    CVButton(std::string name, float width, float height, float tx, float ty, float twidth,
             float theight, float lx, float ly, float px, float py);

    void set_position(float x, float y) override;
    bool on_over(int x, int y) override;
    void on_out(int x, int y) override;
    void on_down(int button) override;
    void on_up(int button) override;

    // 0 normal, 1 lit, 2 pressed.
    int state() const { return state_; }

private:
    float lx_, ly_, px_, py_;
    int state_ = 0;
};

class CVTextBox : public CVWindow {
public:
    // Width and height are truncated to whole pixels.
    CVTextBox(std::string name, int width, int height, std::string normal, std::string lit,
              std::string pressed, int line_spacing, bool centred, bool typing, float speed);
    ~CVTextBox() override;

    // Creates the fonts: the normal one, the lit and pressed ones when named.
    Status init() override;
    Status update(float dt) override;
    bool on_over(int x, int y) override;
    void on_out(int x, int y) override;
    void on_down(int button) override;
    void on_up(int button) override;

    // Wraps a text into lines; "#" separates paragraphs.
    void set_text(std::string_view text);
    const std::string& text() const { return text_; }
    const std::vector<std::string>& lines() const { return lines_; }
    int total_letters() const { return total_; }

    void set_typing(bool on, float speed) {
        typing_ = on;
        speed_ = speed;
    }
    // Restarts the reveal from the first letter.
    void restart_typing() {
        typed_ = 0;
        last_whole_ = 0;
    }
    float typed_count() const { return typed_; }
    void set_typing_sound(bool on) { typing_sound_ = on; }
    void set_first_line(int line) { first_line_ = line; }
    // 0 normal, 1 lit, 2 pressed; the current font follows (normal when absent).
    void set_font_state(int state);
    int font_state() const { return font_state_; }
    // Replaces the font of a state (0 normal, 1 lit, 2 pressed); the box owns it.
    void set_font(int state, std::unique_ptr<CVFont> font);
    CVFont* font() const { return current_font_; }

private:
    void add_paragraph(std::string_view paragraph);
    void close_line(std::string_view line);
    float measure(std::string_view text) const;

    std::string normal_name_, lit_name_, pressed_name_;
    std::string text_;
    std::vector<std::string> lines_;
    int line_spacing_;
    int first_line_ = 0;
    int font_state_ = 0;
    bool centred_;
    bool typing_;
    float typed_ = 0;
    int total_ = 0;
    float speed_;
    int last_whole_ = 0;
    bool typing_sound_ = true;
    CVFont* current_font_ = nullptr;
    std::unique_ptr<CVFont> normal_font_, pressed_font_, lit_font_;
};

class CVInterface : public CVObject {
public:
    CVInterface();
    ~CVInterface() override;

    Status init() override { return S_OK; }
    Status update(float dt) override;
    // Sets the active flag and unblocks input when on (blocks it when off).
    virtual void show(bool on);
    // While blocked, mouse messages are ignored; blocking leaves the hovered element.
    virtual void block_input(bool on);

    // Mouse handling, as the "mouse" mailbox drives it.
    void mouse_move(int x, int y);
    void mouse_down(int button);
    void mouse_up(int button);

    // Elements (the interface owns them unless owns_elements is cleared).
    void add_element(CVWindow* element) { elements_.push_back(element); }
    const std::vector<CVWindow*>& elements() const { return elements_; }
    // The first element of a name, or null.
    CVWindow* element(std::string_view name) const;
    // Adds a cursor unless one of that name exists; false (and the cursor
    // deleted) when it does.
    bool add_cursor(CVWindow* cursor);
    CVWindow* cursor(std::string_view name) const;
    std::size_t cursor_count() const { return cursors_.size(); }
    void set_current_cursor(CVWindow* cursor) { current_cursor_ = cursor; }
    CVWindow* current_cursor() const { return current_cursor_; }

    CVWindow* hovered() const { return hovered_; }
    int mouse_x() const { return mouse_x_; }
    int mouse_y() const { return mouse_y_; }
    // "normal", "hidden" or empty; "hidden" ignores moves and presses.
    const std::string& state_name() const { return state_name_; }
    void set_state_name(std::string name) { state_name_ = std::move(name); }
    void set_owns_elements(bool owns) { owns_elements_ = owns; }
    bool is_active() const { return active_; }
    bool input_blocked() const { return input_blocked_; }

protected:
    std::vector<CVWindow*> elements_;
    CVWindow* hovered_ = nullptr;
    int mouse_x_ = 0, mouse_y_ = 0;
    std::unordered_map<std::string, CVWindow*> cursors_;
    CVWindow* current_cursor_ = nullptr;
    std::string state_name_;
    bool owns_elements_ = true;
    bool active_ = false;
    bool input_blocked_ = true;
};
