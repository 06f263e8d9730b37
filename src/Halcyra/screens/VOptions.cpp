/*
 * Edits the settings record from the options screen and keeps the display in step with it. Each
 * release changes one value and then calls the matching redraw method. For sound and music that
 * method also hands the volume to the audio side, so a value changed elsewhere takes effect
 * through the same call.
 */
#include "Halcyra/screens/VOptions.h"

#include "Velox/audio/VAudio.h"
#include "Velox/audio/VMusic.h"
#include "Velox/core/VSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kBarSegments = 6;

} // namespace

// Starting at -0.99, the jitter timer needs a little over 1.04 seconds to pass the 0.05 period for
// the first time.
CVOptions::CVOptions() : CVScreen("options.int", "VOptions", true, -0.99f) {}

// Values from the configuration file may be anything: a value that is not a
// number counts as 0, and the count stays within the bar.
int CVOptions::BarSegments(float value) {
    if (value == 0.0f || !std::isfinite(value))
        return 0;
    // The inner clamp keeps the conversion to int in range for huge values. 0.5 gives 2.75, cut to
    // 2, so 3 segments; 1 gives 5.5, so 6; -2 gives -10, raised to 0.
    return std::clamp(1 + static_cast<int>(5.5f * std::clamp(value, -2.0f, 2.0f)), 0, kBarSegments);
}

float CVOptions::Step(float value, int direction) {
    if (!std::isfinite(value))
        value = 0;
    // A direction of 0 counts as a step up. From 0.9 a step up reaches about 1.07 and is cut to 1.
    value += direction < 0 ? -1.0f / 6.0f : 1.0f / 6.0f;
    if (value < 0)
        return 0;
    if (value > 1)
        return 1;
    return value;
}

void CVOptions::init_screen() {
    // Besides drawing, the first two calls apply the stored volumes, so they take effect as soon
    // as the screen is set up.
    redraw_sound_bar();
    redraw_music_bar();
    redraw_blur_bar();
    redraw_invert_toggle();
    redraw_control_toggle();
}

void CVOptions::redraw_bar(const char* prefix, float value) {
    int lit = BarSegments(value);
    for (int i = 1; i <= kBarSegments; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%d", prefix, i);
        set_element_visible(name, i <= lit);
    }
}

void CVOptions::redraw_sound_bar() {
    redraw_bar("ss", g_settings.sound_volume);
    g_audio.apply_volume();
}

void CVOptions::redraw_music_bar() {
    redraw_bar("m", g_settings.music_volume);
    g_menu_music.set_volume(g_settings.music_volume);
    g_game_music.set_volume(g_settings.music_volume);
}

void CVOptions::redraw_blur_bar() {
    redraw_bar("b", g_settings.motion_blur);
}

// Exactly one of the pair is visible at a time, which is why on_release() accepts either name for
// the same flip.
void CVOptions::redraw_toggle(const char* off, const char* on, bool value) {
    set_element_visible(off, !value);
    set_element_visible(on, value);
}

void CVOptions::redraw_invert_toggle() {
    redraw_toggle("invert_y", "invert_y2", g_settings.invert);
}

void CVOptions::redraw_control_toggle() {
    redraw_toggle("control", "control2", g_settings.simple_controls);
}

void CVOptions::on_release(const std::string& element) {
    if (element == "menu") {
        return_interface();
    } else if (element == "invert_y" || element == "invert_y2") {
        g_settings.invert = !g_settings.invert;
        redraw_invert_toggle();
    } else if (element == "control" || element == "control2") {
        g_settings.simple_controls = !g_settings.simple_controls;
        redraw_control_toggle();
    } else if (element == "min_sound" || element == "max_sound") {
        // The second letter tells the two names apart: 'i' in "min_sound" steps down, 'a' in
        // "max_sound" steps up.
        g_settings.sound_volume = Step(g_settings.sound_volume, element[1] == 'i' ? -1 : 1);
        redraw_sound_bar();
    } else if (element == "min_music" || element == "max_music") {
        g_settings.music_volume = Step(g_settings.music_volume, element[1] == 'i' ? -1 : 1);
        redraw_music_bar();
    } else if (element == "min_blur" || element == "max_blur") {
        g_settings.motion_blur = Step(g_settings.motion_blur, element[1] == 'i' ? -1 : 1);
        redraw_blur_bar();
    }
}
