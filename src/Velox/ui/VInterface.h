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

#include "Velox/ui/VWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CVFont;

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
    bool typing() const { return typing_; }
    float typing_speed() const { return speed_; }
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

    // Elements, drawn in this order (the last one is on top); the interface owns them.
    CVWindow* add_element(std::unique_ptr<CVWindow> element);
    const std::vector<std::unique_ptr<CVWindow>>& elements() const { return elements_; }
    // The first element of a name, or null.
    CVWindow* element(std::string_view name) const;
    // Adds a cursor unless one of that name exists; false (and the cursor
    // dropped) when it does.
    bool add_cursor(std::unique_ptr<CVWindow> cursor);
    // Moves every element and cursor of `source` into this interface (elements
    // after this one's own; a cursor whose name is taken is dropped). Screens
    // fill themselves this way from a loaded interface file.
    void adopt(CVInterface& source);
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
    bool is_active() const { return active_; }
    bool input_blocked() const { return input_blocked_; }

protected:
    std::vector<std::unique_ptr<CVWindow>> elements_;
    CVWindow* hovered_ = nullptr;
    int mouse_x_ = 0, mouse_y_ = 0;
    std::unordered_map<std::string, std::unique_ptr<CVWindow>> cursors_;
    CVWindow* current_cursor_ = nullptr;
    std::string state_name_;
    bool active_ = false;
    bool input_blocked_ = true;
};
