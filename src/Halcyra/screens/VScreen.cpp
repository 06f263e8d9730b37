/*
 * Gives the menu screens their shared life cycle. init() adopts the elements of the interface
 * file, looks up the decorations and then lets the derived screen set itself up; update() moves
 * the decorations, runs the interface and passes mouse releases to the derived screen. The last
 * mouse position is kept even without a cursor, so a later set_state() or a message to the screen
 * flow can use it.
 */
#include "Halcyra/screens/VScreen.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VTrace.h"
#include "Velox/ui/VInterfaceLoader.h"

#include <cstdio>

namespace {

constexpr float kJitterPeriod = 0.05f;

} // namespace

CVScreen::CVScreen(const char* file, const char* module, bool jitter, float jitter_timer)
    : module_(module), file_(file), jitter_(jitter), jitter_timer_(jitter_timer) {}

Status CVScreen::init() {
    std::unique_ptr<CVInterface> loaded = LoadInterface(file_);
    adopt(*loaded);
    loaded.reset();
    set_state("normal");
    // The lookup has to follow adopt(), which brings in the elements. Names not found stay null
    // and are skipped by jitter().
    for (int i = 0; i < static_cast<int>(decorations_.size()); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "s%d", i + 1);
        decorations_[i] = element(name);
    }
    init_screen();
    return S_OK;
}

void CVScreen::set_state(std::string name) {
    set_state_name(std::move(name));
    // In "hidden" no cursor is looked up, so the current one becomes null and place_mouse() only
    // records the coordinates.
    CVWindow* cursor = state_name() == "hidden" ? nullptr : this->cursor(state_name());
    set_current_cursor(cursor);
    if (cursor)
        cursor->set_position(static_cast<float>(mouse_x_), static_cast<float>(mouse_y_));
}

void CVScreen::place_mouse(int x, int y) {
    mouse_x_ = x;
    mouse_y_ = y;
    if (current_cursor_)
        current_cursor_->set_position(static_cast<float>(x), static_cast<float>(y));
}

std::string CVScreen::mouse_position() const {
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d", mouse_x_, mouse_y_);
    return text;
}

void CVScreen::set_element_visible(std::string_view name, bool on) const {
    if (CVWindow* window = element(name))
        window->set_visible(on);
}

bool CVScreen::element_visible(std::string_view name) const {
    CVWindow* window = element(name);
    return window && window->visible();
}

CVTextBox* CVScreen::text_box(std::string_view name) const {
    return dynamic_cast<CVTextBox*>(element(name));
}

void CVScreen::change_interface(const char* screen) const {
    g_commands.send("change_interface", screen, mouse_position(), 0);
}

void CVScreen::return_interface() const {
    g_commands.send("return_interface", "", mouse_position(), 0);
}

void CVScreen::jitter(float dt) {
    jitter_timer_ += dt;
    if (jitter_timer_ <= kJitterPeriod)
        return;
    // The timer restarts from 0 and drops any excess, so one long frame causes one step, not
    // several.
    jitter_timer_ = 0;
    // The sign starts at 1 and is flipped before use, so the first step adds -1 to y and the
    // second +1, back to the starting place.
    jitter_sign_ = -jitter_sign_;
    for (CVWindow* decoration : decorations_)
        if (decoration)
            decoration->set_position(decoration->x(),
                                     decoration->y() + static_cast<float>(jitter_sign_));
}

Status CVScreen::update(float dt) {
    if (!is_active())
        return S_OK;
    if (jitter_)
        jitter(jitter_time(dt));
    before_interface(dt);
    Status result = CVInterface::update(dt);
    // A failed update returns before the releases are handled, so neither on_release() nor
    // after_releases() runs in that frame.
    if (Failed(result)) {
        VTraceError(module_, __LINE__, result);
        return result;
    }
    if (const CVMailbox* window = g_commands.mailbox("window")) {
        for (const CVCommand& message : *window)
            if (message.command == "mouse_up")
                on_release(message.arguments);
    }
    after_releases();
    return result;
}
