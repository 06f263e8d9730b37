// The options screen ("options.int", switching name "options"): volumes,
// motion blur and two toggles, applied at once. The values live in the
// settings record and reach "Velox.cfg" when the program ends.
//
// Bars: a value v (SoundVolume, MusicVolume, MotionBlur) lights n segments of
// its bar ("ss1".."ss6", "m1".."m6", "b1".."b6"): n = 0 when v is exactly 0,
// else 1 + the integer part of 5.5 v. "min_..." / "max_..." step the value by
// 1/6 and clamp it to 0 .. 1. Redrawing the sound bar applies SoundVolume to
// every loaded sound; redrawing the music bar gives MusicVolume to both music
// players; the renderer reads MotionBlur itself.
// Toggles: "invert_y"/"invert_y2" flip Invert ("invert_y2" shows while it is
// on), "control"/"control2" flip SimpleControls ("control2" shows while on).
// "menu" returns to the screen it came from (("return_interface", "", pos)).
#pragma once

#include "Halcyra/screens/VScreen.h"

class CVOptions : public CVScreen {
public:
    CVOptions();

    // Lit segments of a bar for a value.
    static int BarSegments(float value);
    // A value after one step of +1/6 or -1/6, clamped to 0 .. 1.
    static float Step(float value, int direction);

    void redraw_sound_bar();
    void redraw_music_bar();
    void redraw_blur_bar();
    void redraw_invert_toggle();
    void redraw_control_toggle();

protected:
    void init_screen() override;
    void on_release(const std::string& element) override;

private:
    void redraw_bar(const char* prefix, float value);
    void redraw_toggle(const char* off, const char* on, bool value);
};
