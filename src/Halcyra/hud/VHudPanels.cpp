// The display's panels: weapon and bonus indicators, the dials of the force
// fields and time bonuses, the three gauges, the banners, the score, and the
// end of a level after its banner.
#include "Halcyra/hud/VHud.h"

#include "Halcyra/kit/VLevelEvents.h"
#include "Halcyra/kit/VMessageFields.h"

#include "Velox/audio/VSound.h"
#include "Velox/core/VClamp.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLastLevel = 16;
constexpr float kBannerSpeed = 1000.0f;
constexpr float kBannerAcceleration = 3000.0f;
constexpr D3DXVECTOR2 kFieldDial(115, -117);
constexpr D3DXVECTOR2 kTimeDial(2, -156);
constexpr float kDotRadius = 30.0f;
constexpr float kDotHalf = 6.0f;

// Top-left corners of segments 1 .. 8 from the aiming point: life, planet, field energy.
constexpr D3DXVECTOR2 kGaugeOffsets[3][8] = {{{-224, -135},
                                              {-215, -150},
                                              {-205, -163},
                                              {-193, -177},
                                              {-181, -189},
                                              {-167, -201},
                                              {-152, -212},
                                              {-136, -223}},
                                             {{-212, -123},
                                              {-203, -138},
                                              {-193, -151},
                                              {-181, -165},
                                              {-169, -177},
                                              {-155, -189},
                                              {-140, -200},
                                              {-124, -211}},
                                             {{200, -135},
                                              {191, -150},
                                              {181, -163},
                                              {169, -177},
                                              {157, -189},
                                              {143, -201},
                                              {128, -212},
                                              {112, -223}}};

void Show(CVWindow* element, bool on) {
    if (element)
        element->set_visible(on);
}

void Centre(CVWindow* element, float x, float y) {
    if (element)
        element->set_position(x - element->width() / 2, y - element->height() / 2);
}

// ceil(share x segments), clamped to 0 .. segments before it becomes an int
// (a share from a message may be huge).
int Lit(float share, int segments) {
    return VClampedInt(std::ceil(share * static_cast<float>(segments)), 0, segments);
}

} // namespace

// --- indicators

// Announcements of the player's ship ("laser1" .. "rocket2" with a level
// 1 .. 5): the weapon's picture and the pips of its level. An empty argument
// is an upgrade for the weapon system, not for the display.
void CVHud::on_weapon(const CVCommand& message) {
    const std::string& c = message.command;
    const bool laser = c == "laser1" || c == "laser2";
    if ((!laser && c != "rocket1" && c != "rocket2") || message.arguments.empty())
        return;
    int level = 0;
    if (!VParseIntInRange(message.arguments, 1, 5, level)) {
        VTraceBadValue("weapon level", message.arguments);
        return;
    }
    const bool second = c.back() == '2';
    Show(laser ? laser1_ : rocket1_, !second);
    Show(laser ? laser2_ : rocket2_, second);
    (laser ? laser_level_ : rocket_level_) = level;
    apply_zoom_indicators();
}

// The cross-hair of the view (normal or zoomed) and the level pips: beside
// the weapon always, and under the cross-hair while zoomed.
void CVHud::apply_zoom_indicators() {
    Show(target_, !zoomed_);
    Show(target2x_, zoomed_);
    for (int k = 0; k < 5; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        Show(laser_pips_[i], laser_level_ == k + 1);
        Show(laser_zoom_pips_[i], zoomed_ && laser_level_ == k + 1);
        Show(rocket_pips_[i], rocket_level_ == k + 1);
        Show(rocket_zoom_pips_[i], zoomed_ && rocket_level_ == k + 1);
    }
}

void CVHud::place_cross_hairs() {
    Centre(target_, aim_x_, aim_y_);
    Centre(target2x_, aim_x_, aim_y_);
    for (const auto& [element, offset] : under_cross_hair_)
        element->set_position(aim_x_ + offset.x, aim_y_ + offset.y);
}

// One of the four bonus indicators at a time: the last one taken stays shown
// until another is taken or the level ends.
void CVHud::on_bonus_active(const CVCommand& message) {
    static constexpr const char* kNames[4] = {"repair", "lifeup", "lifedown", "forceup"};
    for (std::size_t i = 0; i < 4; ++i) {
        if (message.command != kNames[i])
            continue;
        for (std::size_t j = 0; j < 4; ++j)
            Show(bonus_indicators_[j], j == i);
    }
}

// --- dials

void CVHud::on_dial(Dial& dial, std::string_view share) {
    float value = 0;
    if (!VParseFloat(share, value)) {
        VTraceBadValue("dial share", share);
        return;
    }
    dial.share = value;
    dial.reported = true;
    if (&dial == &timeup_ || &dial == &timedown_)
        last_time_dial_ = &dial;
    else
        last_field_dial_ = &dial;
}

// A dial shows while its commands come (a force field or a time bonus that
// runs), with ceil(share x 16) dots around it; without a command in a frame
// it is hidden with its dots.
void CVHud::update_dials() {
    const float sx = g_settings.interface_scale_x, sy = g_settings.interface_scale_y;
    auto place_dots = [&](std::array<CVWindow*, 16>& dots, float cx, float cy, float share) {
        const int n = Lit(share, 16);
        for (int k = 0; k < 16; ++k) {
            const float a = static_cast<float>(k) * D3DX_PI / 8;
            CVWindow* dot = dots[static_cast<std::size_t>(k)];
            if (!dot)
                continue;
            // (0, -30) turned clockwise on the screen by k x pi / 8.
            const float ox = kDotRadius * std::sin(a), oy = -kDotRadius * std::cos(a);
            dot->set_position(cx + (ox - kDotHalf) * sx, cy + (oy - kDotHalf) * sy);
            dot->set_visible(k < n);
        }
    };
    auto hide_dots = [](std::array<CVWindow*, 16>& dots) {
        for (CVWindow* dot : dots)
            Show(dot, false);
    };

    const float fx = aim_x_ + kFieldDial.x * sx, fy = aim_y_ + kFieldDial.y * sy;
    for (Dial& dial : field_dials_) {
        Show(dial.element, dial.reported && &dial == last_field_dial_);
        Centre(dial.element, fx, fy);
    }
    if (last_field_dial_)
        place_dots(field_dots_, fx, fy, last_field_dial_->share);
    else
        hide_dots(field_dots_);

    const float tx = aim_x_ + kTimeDial.x * sx, ty = aim_y_ + kTimeDial.y * sy;
    const bool up = last_time_dial_ == &timeup_, down = last_time_dial_ == &timedown_;
    Show(timeup_.element, up);
    Show(timedown_.element, down);
    Centre(timeup_.element, tx, ty);
    Centre(timedown_.element, tx, ty);
    if (up)
        place_dots(timeup_dots_, tx, ty, timeup_.share);
    else
        hide_dots(timeup_dots_);
    if (down)
        place_dots(timedown_dots_, tx, ty, timedown_.share);
    else
        hide_dots(timedown_dots_);

    for (Dial* dial : {&field_dials_[0], &field_dials_[1], &field_dials_[2], &timeup_, &timedown_})
        dial->reported = false;
    last_field_dial_ = last_time_dial_ = nullptr;
}

// --- gauges

// Eight segments a row hanging from the aiming point; life and planet rows
// blink while their value is below 25.
void CVHud::update_gauges() {
    const float sx = g_settings.interface_scale_x, sy = g_settings.interface_scale_y;
    const float values[3] = {life_, planet_life_, permanent_field_};
    const float timers[3] = {life_timer_, planet_timer_, 0};
    const bool drawn[3] = {true, indicators_[0] != 0, indicators_[1] != 0};
    for (std::size_t row = 0; row < 3; ++row) {
        const int n = row == 2 ? Lit(values[row], 8) : Lit(values[row] * 0.01f, 8);
        const bool blinking = row < 2 && values[row] < kAlarmLevel;
        const float t = timers[row];
        for (int k = 0; k < 8; ++k) {
            CVWindow* lit = lit_[row][static_cast<std::size_t>(k)];
            CVWindow* dark = dark_[row][static_cast<std::size_t>(k)];
            const D3DXVECTOR2& offset = kGaugeOffsets[row][k];
            for (CVWindow* segment : {lit, dark})
                if (segment)
                    segment->set_position(aim_x_ + offset.x * sx, aim_y_ + offset.y * sy);
            if (!drawn[row]) {
                Show(lit, false);
                Show(dark, false);
            } else if (k >= n) {
                Show(lit, false);
                Show(dark, true);
            } else if (blinking && t < 0) {
                // The first moments after the value fell: as before.
            } else {
                const bool off = blinking && t < 0.5f;
                Show(lit, !off);
                Show(dark, off);
            }
        }
    }
}

// --- banners

void CVHud::start_banner(Banner& banner, int index) {
    const float cy = static_cast<float>(g_settings.screen_height / 2);
    banner.index = index;
    banner.timer = 0;
    banner.speed = kBannerSpeed;
    banner.running = true;
    banner.h = (banner.big ? 100.0f : 50.0f) * g_settings.interface_scale_y;
    banner.left_x = banner.left ? -banner.left->width() : 0;
    banner.right_x = static_cast<float>(g_settings.screen_width);
    if (banner.left) {
        banner.left->set_position(banner.left_x, cy - banner.left->height() / 2 - banner.h);
        banner.left->set_visible(true);
    }
    if (banner.right) {
        banner.right->set_position(banner.right_x, cy - banner.right->height() / 2 - banner.h);
        banner.right->set_visible(true);
    }
    for (CVWindow* message : banner.messages)
        Show(message, false);
    if (banner.sound) {
        banner.sound->rewind();
        banner.sound->play(false);
    }
}

// The halves slide in at a growing speed (in real time: the time bonuses do
// not change it), the message shows once they meet, and the banner ends
// after 3 s (big) or 2 s (small).
void CVHud::update_banner(Banner& banner, float dt) {
    if (!banner.running)
        return;
    const float cx = static_cast<float>(g_settings.screen_width / 2);
    const float cy = static_cast<float>(g_settings.screen_height / 2);
    const float r = g_time_scale > 0 ? dt / g_time_scale : dt;
    banner.timer += r;
    banner.speed += kBannerAcceleration * r;
    banner.left_x += banner.speed * r;
    banner.right_x -= banner.speed * r;
    const float left_width = banner.left ? banner.left->width() : 0;
    if (banner.left)
        banner.left->set_position(banner.left_x, banner.left->y());
    if (banner.right)
        banner.right->set_position(banner.right_x, banner.right->y());
    CVWindow* message = banner.messages[static_cast<std::size_t>(banner.index)];
    if (message && banner.left_x + left_width >= cx && banner.right_x <= cx) {
        message->set_position(cx - message->width() / 2, cy - message->height() / 2 - banner.h);
        message->set_visible(true);
    }
    if (banner.timer <= (banner.big ? kBigBannerTime : kSmallBannerTime))
        return;
    banner.running = false;
    Show(banner.left, false);
    Show(banner.right, false);
    for (CVWindow* element : banner.messages)
        Show(element, false);
    if (banner.big && (banner.index == 1 || banner.index == 2))
        end_level(banner.index);
}

// --- the end of a level

void CVHud::end_level(int index) {
    if (level_over_)
        return;
    level_over_ = true;
    const int level = g_settings.level;
    if (index == 2) {
        VTraceLevelLost(level, score_);
        g_commands.send("change_game_mode", "end_game", "", 0);
        g_settings.levels_open = std::max(g_settings.levels_open, level + 2);
        return;
    }
    VTraceLevelWon(level, score_);
    g_settings.carried_score = score_;
    g_settings.level = level + 1;
    g_commands.send("mission", "no_update", "", 0);
    if (g_settings.level >= kLastLevel) {
        // The campaign is won: the final sequence first, then the end of the
        // game, which the screen flow holds back until the sequence is over.
        g_commands.send("change_interface", "final", "0,0", 0);
        g_commands.send("change_game_mode", "end_game", "", 0);
        return;
    }
    g_settings.levels_open = std::max(g_settings.levels_open, g_settings.level + 2);
    g_commands.send("change_interface", "loading", "0,0", 0);
}

void CVHud::set_score_text() {
    if (!score_text_ || shown_score_ == score_)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%06.0f", static_cast<double>(score_));
    score_text_->set_text(text);
    shown_score_ = score_;
}
