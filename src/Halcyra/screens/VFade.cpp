/*
 * Fades by setting the "fade" element's effect to one end of 0 to 255 with a signed rate, and
 * reports the finished fade as a "game_interface" command. fade_to_black() and fade_from_black()
 * each set one flag and clear the other, so the latest call wins. update() waits for the end value
 * and clears the flag, so each fade is reported once.
 */
#include "Halcyra/screens/VFade.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VTrace.h"
#include "Velox/scene/VVertexEffects.h"

CVFade::CVFade() : CVScreen("fade.int", "VFade", false) {}

void CVFade::init_screen() {
    CVWindow* fade = element("fade");
    if (!fade) {
        VTrace("VFade: fade.int has no element \"fade\"; fades end at once\n");
        return;
    }
    effect_ = dynamic_cast<CVMovingTexEffect*>(fade->vertex_effect());
    if (!effect_) {
        // The file forgot the effect: the overlay brings its own.
        fade->set_vertex_effect(std::make_unique<CVMovingTexEffect>(0.0f, 0.0f));
        effect_ = static_cast<CVMovingTexEffect*>(fade->vertex_effect());
    }
    effect_->alpha = 255;
    effect_->alpha_animation = true;
    effect_->max_alpha = 255;
    darkening_ = false;
    lightening_ = false;
}

float CVFade::alpha() const {
    if (effect_)
        return effect_->alpha;
    return darkening_ ? 255.0f : 0.0f; // no overlay: every fade has reached its end
}

void CVFade::fade_to_black() {
    if (effect_) {
        effect_->alpha = 0;
        effect_->alpha_animation = true;
        effect_->alpha_rate = kRate;
    }
    darkening_ = true;
    lightening_ = false;
}

void CVFade::fade_from_black() {
    if (effect_) {
        effect_->alpha = 255;
        effect_->alpha_animation = true;
        effect_->alpha_rate = -kRate;
    }
    darkening_ = false;
    lightening_ = true;
}

Status CVFade::update(float dt) {
    // While the screen is inactive a pending fade keeps its flag and reports nothing.
    if (!is_active())
        return S_OK;
    // Without an effect alpha() already returns the end value, so the command goes out on the
    // first active update.
    if (lightening_) {
        if (alpha() <= 0) {
            lightening_ = false;
            g_commands.send("game_interface", "fade_out", "", 0);
        }
    } else if (darkening_) {
        if (alpha() >= 255) {
            darkening_ = false;
            g_commands.send("game_interface", "fade_in", "", 0);
        }
    }
    Status result = CVInterface::update(dt);
    if (Failed(result))
        VTraceError(module_, __LINE__, result);
    return result;
}
