/*
 * Keeps the in-flight display in step with the game: messages posted by other parts become gauges,
 * target markers, banners, sirens and warning lights. init() reads game.int once and looks its
 * elements up by name; a later init() only resets the values. Each update() opens the target
 * lists, reads the mailboxes, closes the lists and then refreshes rings, dials and banners before
 * the base class updates the elements. The life of the player and of the planet is held here:
 * take_hit() charges the hits, switches the alarms and announces the loss. After that lost_ holds
 * back new banners, except "lose", until the next reset.
 */
#include "Halcyra/hud/VHud.h"

#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/kit/VShotMessage.h"

#include "Velox/audio/VAudio.h"
#include "Velox/audio/VSound.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VNumber.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/render/VGraphics.h"
#include "Velox/ui/VInterfaceLoader.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr float kFullLife = 100.0f;
constexpr float kLightRange = 20.0f;
// The shortest wait between two bursts on a lost ship; update_low_life() adds a random 0 to 1 s to
// it.
constexpr float kBurnInterval = 0.25f;
// The position in each list is the number that a "message" or "small_message" command carries, so
// the order must not change: take_hit() sends 2 for "lose" and the "go" key starts 1, "complete".
constexpr const char* kBigMessages[6] = {
    "ready", "complete", "lose", "destroyer_in_range", "destroyer_killed", "planet_in_danger"};
constexpr const char* kSmallMessages[6] = {"targeted", "destroyed", "damaged",
                                           "repaired", "fast",      "slow"};
// Element names are built from these: the first lit element of the middle row is "1l2", its dark
// partner "1_l2".
constexpr const char* kRowSuffixes[3] = {"l", "l2", "g"};

// Accepts null because find() returns null for an element that game.int does not have.
void Hide(CVWindow* element) {
    if (element)
        element->set_visible(false);
}

// Numbered elements count from 1, so callers pass their index plus one. The buffer holds 31
// characters and a longer name would be cut.
std::string Name(const char* format, int n) {
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

} // namespace

CVHud::CVHud() = default;
CVHud::~CVHud() = default;

// A missing element is traced, not fatal: the pointer stays null and its users have to check it.
CVWindow* CVHud::find(std::string_view name) const {
    CVWindow* found = element(name);
    if (!found)
        VTrace("hud: game.int has no element \"%.*s\"\n", static_cast<int>(name.size()),
               name.data());
    return found;
}

CVTextBox* CVHud::find_text(std::string_view name) const {
    CVTextBox* box = dynamic_cast<CVTextBox*>(find(name));
    // find() has already traced a missing element, so this reports only one that exists with
    // another type.
    if (!box && element(name))
        VTrace("hud: \"%.*s\" is not a text box\n", static_cast<int>(name.size()), name.data());
    return box;
}

void CVHud::find_elements() {
    target_ = find("target");
    target2x_ = find("target2x");
    targ_ = find("targ");
    targ2_ = find("targ2");
    for (int i = 0; i < 3; ++i)
        lock_stages_[static_cast<std::size_t>(i)] = find(Name("targ2_%d", i + 1));
    field_dials_[0].element = find("field");
    field_dials_[1].element = find("field2");
    field_dials_[2].element = find("field3");
    timeup_.element = find("timeup");
    timedown_.element = find("timedown");
    for (int k = 0; k < 16; ++k) {
        field_dots_[static_cast<std::size_t>(k)] = find(Name("%db", k + 1));
        timeup_dots_[static_cast<std::size_t>(k)] = find(Name("%dr", k + 1));
        timedown_dots_[static_cast<std::size_t>(k)] = find(Name("%dc", k + 1));
    }
    for (std::size_t row = 0; row < 3; ++row) {
        for (int k = 0; k < 8; ++k) {
            lit_[row][static_cast<std::size_t>(k)] =
                find(std::to_string(k + 1) + kRowSuffixes[row]);
            dark_[row][static_cast<std::size_t>(k)] =
                find(std::to_string(k + 1) + "_" + kRowSuffixes[row]);
        }
    }
    laser1_ = find("laser1");
    laser2_ = find("laser2");
    rocket1_ = find("rocket1");
    rocket2_ = find("rocket2");
    for (int k = 0; k < 5; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        laser_pips_[i] = find(Name("l_upgr_%d", k + 1));
        laser_zoom_pips_[i] = find(Name("l_upgr_z%d", k + 1));
        rocket_pips_[i] = find(Name("r_upgr_%d", k + 1));
        rocket_zoom_pips_[i] = find(Name("r_upgr_z%d", k + 1));
    }
    // Each zoom pip is remembered by its distance from the screen centre as laid out: on a screen
    // 1024 wide a pip at x 540 gets 28. The halves are whole numbers, as in reset_level(), so the
    // distances fit the aim point a level starts with.
    const float cx = static_cast<float>(g_settings.screen_width / 2);
    const float cy = static_cast<float>(g_settings.screen_height / 2);
    under_cross_hair_.clear();
    for (auto* pips : {&laser_zoom_pips_, &rocket_zoom_pips_})
        for (CVWindow* pip : *pips)
            if (pip)
                under_cross_hair_.emplace_back(pip, D3DXVECTOR2(pip->x() - cx, pip->y() - cy));
    rate_ = find("rate");
    rate2_ = find("rate2");
    targeting_ = find("targeting");
    bonus_indicators_ = {find("repair"), find("lifeup"), find("lifedown"), find("forceup")};
    score_text_ = find_text("score");
    for (int k = 0; k < kMarkerSets; ++k) {
        MarkerSet& set = markers_[static_cast<std::size_t>(k)];
        set.t = find(Name("t%d", k + 1));
        set.s = find(Name("s%d", k + 1));
        set.j = find(Name("j%d", k + 1));
        set.name = find_text(Name("name%d", k + 1));
        set.life = find_text(Name("life%d", k + 1));
        set.dist = find_text(Name("dist%d", k + 1));
    }
    // Fills a pool with elements numbered from 1. Bonus arrows have no alternate element, and
    // passing null for its format skips the lookup, which would otherwise trace ten missing names.
    auto pool = [&](ArrowPool& arrows, const char* arrow, const char* alternate, int count) {
        arrows.slots.resize(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) {
            Arrow& slot = arrows.slots[static_cast<std::size_t>(k)];
            slot.arrow = find(Name(arrow, k + 1));
            slot.alternate = alternate ? find(Name(alternate, k + 1)) : nullptr;
        }
    };
    pool(fighter_arrows_, "f%d", "fd%d", 20);
    pool(destroyer_arrows_, "d%d", "dd%d", 10);
    pool(flagship_arrows_, "fl%d", "fld%d", 6);
    pool(bonus_arrows_, "bd%d", nullptr, 10);
    for (Banner* banner : {&big_, &small_}) {
        const bool big = banner == &big_;
        banner->big = big;
        banner->left = find(big ? "left_big" : "left_small");
        banner->right = find(big ? "right_big" : "right_small");
        for (std::size_t i = 0; i < 6; ++i)
            banner->messages[i] = find(big ? kBigMessages[i] : kSmallMessages[i]);
        banner->sound = g_audio.get_sound(big ? "bigm.wav" : "smallm.wav", 0, false);
    }
    siren_ = g_audio.get_sound("siren.wav", 0, false);
    warning_ = g_audio.get_sound("warning.wav", 0, false);
    done_ = g_audio.get_sound("done.wav", 0, false);
    done2_ = g_audio.get_sound("done2.wav", 0, false);
}

Status CVHud::init() {
    // loaded_ is set only after the elements were found, so an init() that failed tries the file
    // again, while a successful one keeps its elements for every later level.
    if (!loaded_) {
        std::unique_ptr<CVInterface> file = LoadInterface("game.int");
        adopt(*file);
        if (elements().empty()) {
            VTrace("hud: game.int has no elements\n");
            return E_FAIL;
        }
        find_elements();
        loaded_ = true;
    }
    reset_level();
    return S_OK;
}

// A level starts: every value and every element as at the start of a level.
void CVHud::reset_level() {
    life_ = planet_life_ = kFullLife;
    lost_ = level_over_ = false;
    score_ = g_settings.carried_score;
    shown_score_ = -1;
    permanent_field_ = 0;
    aim_x_ = static_cast<float>(g_settings.screen_width / 2);
    aim_y_ = static_cast<float>(g_settings.screen_height / 2);
    zoomed_ = false;
    laser_level_ = rocket_level_ = 0;
    // Below zero means that the alarm is off; update_low_life() puts the same value back whenever
    // life is at or above the alarm level.
    life_timer_ = planet_timer_ = -0.1f;
    blink_ = burn_timer_ = 0;
    release_alarm_lights();
    lock_handle_ = 0;
    lock_progress_ = 0;
    lock_announced_ = false;
    lock_stage_ = -1;
    big_.running = small_.running = false;

    if (target_)
        target_->set_visible(true);
    Hide(target2x_);
    for (CVWindow* stage : lock_stages_)
        Hide(stage);
    for (Dial* dial : {&field_dials_[0], &field_dials_[1], &field_dials_[2], &timeup_, &timedown_})
        Hide(dial->element);
    for (auto* dots : {&field_dots_, &timeup_dots_, &timedown_dots_})
        for (CVWindow* dot : *dots)
            Hide(dot);
    for (CVWindow* element : {laser1_, laser2_, rocket1_, rocket2_, rate_, rate2_, targeting_})
        Hide(element);
    for (auto* pips : {&laser_pips_, &laser_zoom_pips_, &rocket_pips_, &rocket_zoom_pips_})
        for (CVWindow* pip : *pips)
            Hide(pip);
    for (CVWindow* indicator : bonus_indicators_)
        Hide(indicator);
    for (Banner* banner : {&big_, &small_}) {
        Hide(banner->left);
        Hide(banner->right);
        for (CVWindow* message : banner->messages)
            Hide(message);
    }
    // The counts go to zero before finish_targets(), which then closes a frame in which no marker
    // or arrow was used.
    markers3_ = markers4_ = 0;
    for (ArrowPool* pool :
         {&fighter_arrows_, &destroyer_arrows_, &flagship_arrows_, &bonus_arrows_})
        pool->used = 0;
    finish_targets();
    // The two indicator values outlast the level; setting them again hides the rows whose value is
    // 0.
    set_indicators(indicators_[0], indicators_[1]);
    set_score_text();
}

// Only hides. Row 0 is not touched, and rows 1 and 2 follow the first and second value: (1, 0)
// hides row 2 and leaves row 1 as it is.
void CVHud::set_indicators(int first, int second) {
    indicators_[0] = first;
    indicators_[1] = second;
    for (std::size_t row = 1; row < 3; ++row) {
        if (indicators_[row - 1] != 0)
            continue;
        for (int k = 0; k < 8; ++k) {
            Hide(lit_[row][static_cast<std::size_t>(k)]);
            Hide(dark_[row][static_cast<std::size_t>(k)]);
        }
    }
}

// Bypasses the easing and the loss check of take_hit(): a life of 0 set here starts the siren but
// does not set lost_.
void CVHud::set_life_for_test(float life, float planet_life) {
    life_ = life;
    planet_life_ = planet_life;
    update_alarm_sounds();
}

void CVHud::show(bool on) {
    CVInterface::show(on);
    if (on) {
        g_commands.send("space_camera", "update_weapon_info", "", 0);
        // Hiding the display stopped the loops, so they start again here if life is still low.
        update_alarm_sounds();
        return;
    }
    // Paused or leaving: the sirens fall silent and the warning lights go out.
    for (const char* file : {"siren.wav", "warning.wav"}) {
        CVSound* sound = g_audio.get_sound(file, 0, false);
        if (sound->is_playing())
            sound->stop();
    }
    // While life stays below 25 the next update() takes the lights again.
    release_alarm_lights();
}

// --- the frame

Status CVHud::update(float dt) {
    // Reports are gathered between begin_targets() and finish_targets(), so the mailboxes must be
    // read between the two.
    begin_targets();
    blink_ += dt;
    // Runs before the messages are read: a hit in this frame changes the sirens at once through
    // take_hit(), but the lights only in the next frame.
    update_low_life(dt);
    read_messages();
    update_lock(dt);
    update_ring(targ_, ring_report_, ring_x_, ring_y_, ring_report_ ? 3.0f : 1.0f);
    finish_targets();
    // Wrapped only here, so the calls above run with a value over 0.5 for one frame of each
    // period.
    if (blink_ > 0.5f)
        blink_ = 0;
    // The second ring is turned here only while lock_handle_ is 0, with the opposite sign to the
    // first.
    if (lock_handle_ == 0 && targ2_ && targ2_->visible())
        update_ring(targ2_, ring2_report_, ring2_x_, ring2_y_, ring2_report_ ? -3.0f : -1.0f);
    place_cross_hairs();
    update_dials();
    update_gauges();
    // The "go" key passes the same test as a "message" of 1: it does nothing after a loss or while
    // the running big banner already ends the level.
    if (const CVMailbox* keys = g_commands.mailbox("keyboard"))
        for (const CVCommand& key : *keys)
            if (key.command == "go" && key.arguments == "1" && !lost_ && !ends_level(big_))
                start_banner(big_, 1);
    update_banner(big_, dt);
    update_banner(small_, dt);
    set_score_text();
    return CVInterface::update(dt);
}

void CVHud::read_messages() {
    // A null mailbox is skipped. Bonus and weapon messages are handled before the display messages
    // of the same frame.
    if (const CVMailbox* box = g_commands.mailbox("bonus_active"))
        for (const CVCommand& message : *box)
            on_bonus_active(message);
    if (const CVMailbox* box = g_commands.mailbox("weapon_upgrade"))
        for (const CVCommand& message : *box)
            on_weapon(message);
    if (const CVMailbox* box = g_commands.mailbox("game_interface"))
        for (const CVCommand& message : *box)
            on_display_message(message);
}

void CVHud::on_display_message(const CVCommand& message) {
    const std::string& c = message.command;
    const std::string& a = message.arguments;
    float value = 0;
    int index = 0;
    if (c == "enemy_hit" || c == "planet_hit") {
        if (VParseFloat(a, value))
            take_hit(value, c == "planet_hit");
        else
            VTraceBadValue("hit", a);
    } else if (c == "message") {
        // "lose" (2) always starts, even over a banner that ends the level. Any other number needs
        // a level that is neither lost nor ending, so a "complete" that arrives after the loss is
        // dropped.
        if (!VParseIntInRange(a, 0, 5, index))
            VTraceBadValue("message", a);
        else if ((!lost_ || index == 2) && !(ends_level(big_) && index != 2))
            start_banner(big_, index);
    } else if (c == "small_message") {
        if (!VParseIntInRange(a, 0, 5, index))
            VTraceBadValue("small message", a);
        else if (!lost_)
            start_banner(small_, index);
    } else if (c == "score") {
        add_score(a);
    } else if (c == "indicators") {
        std::vector<std::string> f = SplitArguments(a);
        int first = 0, second = 0;
        if (f.size() == 2 && VParseInt(f[0], first) && VParseInt(f[1], second))
            set_indicators(first, second);
    } else if (c == "permanent_field") {
        if (VParseFloat(a, value))
            permanent_field_ = value;
    } else if (c == "field0" || c == "field1" || c == "field2") {
        // Messages count the dials from 0, elements from 1: "field2" gives index 2, which is the
        // element "field3".
        on_dial(field_dials_[static_cast<std::size_t>(c[5] - '0')], a);
    } else if (c == "timeup") {
        on_dial(timeup_, a);
    } else if (c == "timedown") {
        on_dial(timedown_, a);
    } else if (c == "laser_rate" || c == "rocket_rate" || c == "targeting") {
        // An argument other than "on" or "off" leaves the indicator as it was.
        CVWindow* indicator = c == "laser_rate" ? rate_ : c == "rocket_rate" ? rate2_ : targeting_;
        if (indicator && (a == "on" || a == "off"))
            indicator->set_visible(a == "on");
    } else if (c == "change_target") {
        // A toggle without an argument: two of these messages in one frame cancel each other.
        zoomed_ = !zoomed_;
        apply_zoom_indicators();
    } else if (c == "target_pos") {
        float point[2];
        std::vector<std::string> f = SplitArguments(a);
        // Both numbers are parsed before either is stored, so a bad pair leaves the old aim point
        // whole.
        if (f.size() == 2 && VParseFloatFields(f, 0, point, 2)) {
            aim_x_ = point[0];
            aim_y_ = point[1];
        }
    } else if (c == "rockets_send") {
        lock_handle_ = 0;
        lock_progress_ = 0;
    } else if (c == "target_fighter3" || c == "target_fighter4") {
        on_marker(message, c == "target_fighter4");
    } else if (c == "target_fighter" || c == "target_fighter2") {
        on_ring_report(message, c == "target_fighter2");
    } else if (c == "target_info") {
        on_target_info(message);
    } else if (c == "f_i") {
        on_arrow(message, fighter_arrows_, true);
    } else if (c == "d_i") {
        on_arrow(message, destroyer_arrows_, true);
    } else if (c == "fl_i") {
        on_arrow(message, flagship_arrows_, true);
    } else if (c == "b_i") {
        on_arrow(message, bonus_arrows_, false);
    }
}

// Integer points the C atoi way ("12.9" adds 12), the sum held in 32 bits.
void CVHud::add_score(std::string_view points) {
    // Added in 64 bits and then clamped, so the score stops at the limit and does not wrap:
    // 2147483640 plus 100 gives 2147483647.
    const long long sum = static_cast<long long>(score_) + VReadInt(points);
    score_ = static_cast<std::int32_t>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

// A hit on the player or the planet, as the difficulty and the level soften
// it. A negative hit on the player (the LifeUp bonus) restores that much life,
// up to full.
void CVHud::take_hit(float damage, bool planet) {
    // God mode returns before the healing branch too, so a LifeUp bonus changes nothing then.
    if (g_settings.god_mode)
        return;
    // Runs from 0.5 at difficulty 0 down to 0 at difficulty 3.
    const float easing = static_cast<float>(3 - g_settings.difficulty) / 6.0f;
    float& value = planet ? planet_life_ : life_;
    if (!planet && damage < 0) {
        // A hit of -25 at life 90 gives 100, not 115. The outer max keeps a life that is already
        // above full from being lowered.
        value = std::max(value, std::min(kFullLife, value - damage));
    } else {
        // The planet is eased more, and by half a point for every eight full levels. A planet hit
        // of 20 at difficulty 0 on level 17 costs 13.2 - 5 - 1 = 7.2; the same hit costs the
        // player 13.2 - 0.5 = 12.7.
        float d = planet ? 0.66f * damage - 10.0f * easing -
                               0.5f * static_cast<float>(g_settings.level / 8)
                         : 0.66f * damage - easing;
        // Easing can exceed a small hit, which then costs nothing. This also keeps a negative
        // planet hit from healing.
        value -= std::max(0.0f, d);
    }
    update_alarm_sounds();
    // Either life running out loses the level. lost_ lets the message go out once, though later
    // hits keep lowering the value.
    if (value <= 0 && !lost_) {
        g_commands.send("game_interface", "message", "2", 1);
        lost_ = true;
    }
}

// The siren loops while life is below 25, the warning while the planet's is.
void CVHud::update_alarm_sounds() {
    const std::pair<CVSound*, bool> alarms[] = {{siren_, life_ < kAlarmLevel},
                                                {warning_, planet_life_ < kAlarmLevel}};
    for (const auto& [sound, on] : alarms) {
        if (!sound)
            continue;
        // Called after every hit, so a loop that is already playing is left alone and does not
        // start over.
        if (on && !sound->is_playing()) {
            sound->rewind();
            sound->play(true);
        } else if (!on && sound->is_playing()) {
            sound->stop();
        }
    }
}

void CVHud::release_alarm_lights() {
    for (CVLightSlot& light : alarm_lights_)
        light.release();
}

// The alarm timers; below 25 life the two red warning lights around the
// cockpit pulse against each other, and after a loss the ship burns.
void CVHud::update_low_life(float dt) {
    if (planet_life_ < kAlarmLevel) {
        planet_timer_ += dt;
        // Wraps to 0, not to -0.1, so the lead-in below zero happens once per alarm.
        if (planet_timer_ > 1)
            planet_timer_ = 0;
    } else {
        planet_timer_ = -0.1f;
    }
    // Leaves before the burning below, so a ship whose planet was lost does not burn while its own
    // life is 25 or more.
    if (life_ >= kAlarmLevel) {
        life_timer_ = -0.1f;
        release_alarm_lights();
        return;
    }
    life_timer_ += dt;
    if (life_timer_ > 1)
        life_timer_ = 0;
    const float t = life_timer_;
    const D3DXVECTOR3 v = g_graphics.view_direction();
    const D3DXMATRIX& view = g_graphics.view();
    // The second column of the view matrix is the camera's up axis in world space. Its cross
    // product with the view direction gives the sideways axis s, which puts the two lights on
    // opposite sides of the view.
    const D3DXVECTOR3 u(view.m[0][1], view.m[1][1], view.m[2][1]);
    D3DXVECTOR3 s;
    D3DXVec3Cross(&s, &u, &v);
    const bool rising = t >= 0 && t < 0.5f;
    const float a = rising ? 1 - 2 * t : 2 * t - 2;
    const float b = rising ? 2 * t : 3 - 2 * t;
    alarm_lights_[0].take_alarm(VALARM_LIGHT_FIRST, v * 0.3f + s * 0.1f - u * 0.01f,
                                D3DXVECTOR4(a, 0.3f * a, 0.3f * a, 1), kLightRange, 1.0f);
    alarm_lights_[1].take_alarm(VALARM_LIGHT_LAST, v * 0.3f - s * 0.1f - u * 0.01f,
                                D3DXVECTOR4(b, 0.3f * b, 0.3f * b, 1), kLightRange, 1.0f);
    if (!lost_)
        return;
    burn_timer_ += dt;
    // Drawn anew every frame, so a burst grows likelier as the timer runs: at 0.5 s it needs r
    // below 0.25, about one frame in four, and past 1.25 s it is certain.
    const float r = static_cast<float>(VRand() % VRAND_MAX) / VRAND_MAX;
    if (burn_timer_ <= kBurnInterval + r)
        return;
    const float r1 = static_cast<float>(VRand() % VRAND_MAX) / VRAND_MAX;
    const float r2 = static_cast<float>(VRand() % VRAND_MAX) / VRAND_MAX;
    // The burst lands on a line across the ship, from one side to the other, with each end pushed
    // forward by up to 0.2.
    const D3DXVECTOR3 p1 = s + v * (0.2f * r1);
    const D3DXVECTOR3 p2 = -s + v * (0.2f * r2);
    D3DXVECTOR3 along = p1 - p2;
    const int span = static_cast<int>(D3DXVec3Length(&along) * 100);
    D3DXVec3Normalize(&along, &along);
    // The test avoids a remainder by zero when the two ends almost meet.
    const float step = span > 0 ? static_cast<float>(VRand() % span) * 0.01f : 0.0f;
    const D3DXVECTOR3 x = p2 + along * step;
    // Asks for a fighter explosion of kind 1, the one without debris.
    g_commands.sendf("f_exp", "pos", 0, "1,%f,%f,%f,0,0,0,1,1", static_cast<double>(x.x),
                     static_cast<double>(x.y), static_cast<double>(x.z));
    burn_timer_ = 0;
    // A weak shot from the side shakes the ship.
    VSendEnemyShot(D3DXVECTOR3(-20, 0, 0), D3DXVECTOR3(0, 0, 0), 0.1f, 0, VSHOOTER_BEAM);
}

// Construction loads nothing: init() has to succeed before the display has any elements.
std::unique_ptr<CVHud> VCreateHud() {
    return std::make_unique<CVHud>();
}
