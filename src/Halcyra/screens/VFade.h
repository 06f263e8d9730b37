// The fade overlay ("fade.int"): a full-screen black picture, the element
// "fade" with a moving-texture vertex effect whose alpha the overlay animates
// at 700 per second (a whole fade takes 255 / 700 s, about 0.36 s).
//
//   fade_to_black()    alpha 0 -> 255; once black, ("game_interface", "fade_in", "")
//   fade_from_black()  alpha 255 -> 0; once clear, ("game_interface", "fade_out", "")
//
// The screen flow shows the overlay while a fade runs and hides it when it
// ends. Without a "fade" element (a broken interface file) a fade still ends,
// at once, so the screen flow never waits for it.
#pragma once

#include "Halcyra/screens/VScreen.h"

class CVMovingTexEffect;

class CVFade : public CVScreen {
public:
    static constexpr float kRate = 700.0f;

    CVFade();

    Status update(float dt) override;
    void fade_to_black();
    void fade_from_black();
    // Neither darkening nor lightening.
    bool idle() const { return !darkening_ && !lightening_; }
    bool darkening() const { return darkening_; }
    bool lightening() const { return lightening_; }
    // The overlay's alpha, 0 (clear) .. 255 (black).
    float alpha() const;

protected:
    void init_screen() override;

private:
    CVMovingTexEffect* effect_ = nullptr;
    bool darkening_ = false;
    bool lightening_ = false;
};
