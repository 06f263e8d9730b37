/*
 * Holds two lasers and two launchers as pairs and turns mailbox messages into weapon, zoom and
 * view changes. Each frame update() reads the selection, the keys and the upgrades before it
 * advances the weapons, so a change acts in the same frame. Upgrade steps and direct choices both
 * end in set_weapons(), which compares them with the current kinds, swaps the weapons of a pair
 * whose kind changed, leaving at most one of them active, and announces the result. start() has to
 * come first: until then the weapon pointers are null and set_weapons() just records the kinds.
 */
#include "Halcyra/weapons/VWeaponSystem.h"

#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/weapons/VLasers.h"
#include "Halcyra/weapons/VRockets.h"

#include "Velox/audio/VAudio.h"
#include "Velox/audio/VSound.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"

#include <array>

namespace {

constexpr std::string_view kDisplay = "game_interface";
constexpr std::string_view kUpgrades = "weapon_upgrade";
constexpr float kRocketSpeed = 50;

// The display's indicator for each kind: command and level.
struct CVIndicator {
    const char* command;
    const char* level;
};
// Indexed by kind. The levels follow the order of the ladder, not of the numbers: "laser1" climbs
// 1, 0, 3, 4, 2, so kind 1 shows level 1, kind 0 level 2 and kind 2 level 5.
constexpr CVIndicator kLaserIndicators[10] = {
    {"laser1", "2"}, {"laser1", "1"}, {"laser1", "5"}, {"laser1", "3"}, {"laser1", "4"},
    {"laser2", "2"}, {"laser2", "1"}, {"laser2", "5"}, {"laser2", "3"}, {"laser2", "4"}};
constexpr CVIndicator kRocketIndicators[7] = {{"rocket1", "2"}, {"rocket1", "1"}, {"rocket1", "5"},
                                              {"rocket1", "3"}, {"rocket1", "4"}, {"rocket2", "1"},
                                              {"rocket2", "2"}};

bool IsLadder(std::string_view command) {
    return command == "laser1" || command == "laser2" || command == "rocket1" ||
           command == "rocket2";
}

// The deploy state a weapon goes to when its pair switches away from it.
int Retreat(const CVWeapon& weapon, bool initial) {
    if (initial)
        return VDEPLOY_STOW_NOW;
    // A stowed weapon stays stowed instead of retracting again; one in any other state, even
    // halfway through deploying, starts to retract.
    return weapon.deploy() == VDEPLOY_STOWED ? VDEPLOY_STOWED : VDEPLOY_RETRACTING;
}

} // namespace

int VUpgradeKind(std::string_view ladder, int kind) {
    // Both ladders use the kinds 0 to 4, so they share one switch. A kind from outside it enters
    // at the bottom: laser kind 7 given "laser1" reaches the default and becomes 1.
    if (ladder == "laser1" || ladder == "rocket1") {
        switch (kind) {
        case 1:
            return 0;
        case 0:
            return 3;
        case 3:
            return 4;
        case 4:
            return 2;
        case 2:
            return 2;
        default:
            return 1;
        }
    }
    if (ladder == "laser2") {
        switch (kind) {
        case 6:
            return 5;
        case 5:
            return 8;
        case 8:
            return 9;
        case 9:
            return 7;
        case 7:
            return 7;
        default:
            return 6;
        }
    }
    if (ladder == "rocket2")
        return kind == 6 || kind == 5 ? 5 : 6;
    return kind;
}

CVWeaponSystem::CVWeaponSystem(CVPlayerView& view) : view_(view) {}

CVWeaponSystem::~CVWeaponSystem() = default;

std::unique_ptr<CVWeaponSystem> VCreateWeaponSystem(CVPlayerView& view) {
    return std::make_unique<CVWeaponSystem>(view);
}

// Any index other than 0 or 1 gives null instead of reading past the array.
CVLasers* CVWeaponSystem::lasers(int i) const {
    return i == 0 || i == 1 ? lasers_[i].get() : nullptr;
}

CVRockets* CVWeaponSystem::rockets(int i) const {
    return i == 0 || i == 1 ? rockets_[i].get() : nullptr;
}

float CVWeaponSystem::zoom_value() const {
    return zoomed_ ? 400.0f : 200.0f;
}

Status CVWeaponSystem::start() {
    lasers_[0] = std::make_unique<CVLasers>(view_, CVLasers::Family::Bolts);
    lasers_[1] = std::make_unique<CVLasers>(view_, CVLasers::Family::Beams);
    rockets_[0] = std::make_unique<CVRockets>(view_, CVRockets::Family::A, 0);
    rockets_[1] = std::make_unique<CVRockets>(view_, CVRockets::Family::B, CVRockets::kRocketsA);
    Status first = S_OK;
    for (CVWeapon* weapon : std::array<CVWeapon*, 4>{lasers_[0].get(), rockets_[0].get(),
                                                     rockets_[1].get(), lasers_[1].get()}) {
        // A failure does not end the loop, so the remaining weapons are started too; the first bad
        // status is kept for the return value.
        Status status = weapon->start();
        if (Failed(status) && Succeeded(first))
            first = status;
    }
    bomb_ = g_audio.get_sound("bomb.wav", 0, false);
    inc_ = g_audio.get_sound("inc.wav", 0, false);
    dec_ = g_audio.get_sound("dec.wav", 0, false);
    active_ = true;
    // Takes over the zoom state the weapon starts with and publishes it at once, so that the
    // settings and the renderer have a value before the first toggle.
    zoomed_ = lasers_[0]->zoomed();
    publish_zoom();
    return first;
}

Status CVWeaponSystem::update(float dt) {
    if (!lasers_[0])
        return S_OK; // not started
    read_selection();
    read_keys();
    read_upgrades();
    for (CVWeapon* weapon : std::array<CVWeapon*, 4>{lasers_[0].get(), rockets_[0].get(),
                                                     rockets_[1].get(), lasers_[1].get()}) {
        Status status = weapon->update(dt);
        // Unlike start(), this stops at the first failure: the weapons later in the list are not
        // advanced in that frame.
        if (Failed(status))
            return status;
    }
    return S_OK;
}

void CVWeaponSystem::read_selection() {
    const CVMailbox* box = g_commands.mailbox("weapon_system");
    if (!box)
        return;
    for (const CVCommand& message : *box) {
        int index = 0;
        // A command that is no number is traced and skipped without losing the rest; of several
        // valid ones the last stays selected.
        if (!VParseInt(message.command, index)) {
            VTraceBadValue("target index", message.command);
            continue;
        }
        selected_target_ = index;
        if (index == 0)
            g_commands.send("target", "lasers", "", 0);
    }
}

void CVWeaponSystem::read_keys() {
    if (!active_ || !g_settings.game_active || g_time_scale == 0)
        return; // a key of a frozen frame is dropped
    const CVMailbox* keys = g_commands.mailbox("keyboard");
    if (!keys)
        return;
    for (const CVCommand& message : *keys) {
        if (message.arguments != "1")
            continue;
        if (message.command == "weapons") {
            toggle_zoom();
        } else if (message.command == "weapons1") {
            // "weapons1" moves one step closer per message: chase to cockpit, then cockpit to
            // zoomed. "weapons2" below goes the opposite way. Because "weapons" flips the zoom in
            // either view, chase and zoom can be on together; "weapons2" then drops the zoom
            // first.
            if (view_.chase_view) {
                view_.chase_view = false;
                play(inc_);
            } else if (!zoomed_) {
                toggle_zoom();
            }
        } else if (message.command == "weapons2") {
            if (!view_.chase_view && !zoomed_) {
                view_.chase_view = true;
                play(dec_);
            } else if (zoomed_) {
                toggle_zoom();
            }
        }
    }
}

void CVWeaponSystem::read_upgrades() {
    if (!active_)
        return;
    const CVMailbox* box = g_commands.mailbox(kUpgrades);
    if (!box)
        return;
    // Steps are gathered in local copies and applied once after the loop. Two "laser1" messages at
    // kind 1 go 1 to 0 to 3, and set_weapons() sees just the 3, so the guns are swapped once.
    int laser = laser_kind_, rocket = rocket_kind_;
    bool stepped = false;
    for (const CVCommand& message : *box) {
        if (IsLadder(message.command)) {
            // announce_weapons() posts to this same mailbox with the level as argument. Without
            // this test each announcement would step the ladder again.
            if (!message.arguments.empty())
                continue; // the display's announcement
            if (message.command == "laser1" || message.command == "laser2")
                laser = VUpgradeKind(message.command, laser);
            else
                rocket = VUpgradeKind(message.command, rocket);
            stepped = true;
        } else if (message.command == "rate") {
            for (auto& weapon : lasers_)
                weapon->set_rate(2.0f);
            for (auto& weapon : rockets_)
                weapon->set_rate(2.0f);
            g_commands.send(kDisplay, "laser_rate", "on", 1);
            // Both launchers take the bonus whether selected or not, but the display hears of it
            // just when a launcher kind is set.
            if (rocket_kind_ != -1)
                g_commands.send(kDisplay, "rocket_rate", "on", 1);
        } else if (message.command == "targeting") {
            for (auto& weapon : rockets_)
                weapon->set_homing(true);
            if (rocket_kind_ != -1)
                g_commands.send(kDisplay, "targeting", "on", 1);
        }
    }
    if (stepped)
        set_weapons(laser, rocket, false);
}

void CVWeaponSystem::set_weapons(int laser, int rocket, bool initial) {
    if (!lasers_[0]) { // not started: remember the kinds only
        laser_kind_ = laser;
        rocket_kind_ = rocket;
        return;
    }
    const int deploy = initial ? VDEPLOY_READY : VDEPLOY_DEPLOYING;
    bool changed = false;
    if (laser != laser_kind_) {
        laser_kind_ = laser;
        changed = true;
        // The whole pair is switched off before one weapon is chosen, so two can't stay active.
        // The rate bonus belongs to the old kind and is lost with it, which is why the display is
        // told "off".
        for (auto& weapon : lasers_) {
            weapon->set_active(false);
            weapon->set_rate(1.0f);
        }
        g_commands.send(kDisplay, "laser_rate", "off", 1);
        // Kinds 5 to 9 belong to the second laser and 0 to 4 to the first. With any other value,
        // such as -1 or 10, nothing is chosen and both weapons retreat below.
        CVLasers* chosen = laser >= 5 && laser <= 9   ? lasers_[1].get()
                           : laser >= 0 && laser <= 4 ? lasers_[0].get()
                                                      : nullptr;
        for (auto& weapon : lasers_) {
            if (weapon.get() == chosen) {
                weapon->set_kind(laser);
                weapon->set_active(true);
                weapon->set_deploy(deploy);
            } else {
                weapon->set_deploy(Retreat(*weapon, initial));
            }
        }
        g_settings.weapon_value1 = CVLasers::Speed(laser);
        if (!initial)
            play(bomb_);
    }
    if (rocket != rocket_kind_) {
        rocket_kind_ = rocket;
        changed = true;
        for (auto& weapon : rockets_) {
            weapon->set_active(false);
            weapon->set_rate(1.0f);
            weapon->set_homing(false);
        }
        g_commands.send(kDisplay, "rocket_rate", "off", 1);
        g_commands.send(kDisplay, "targeting", "off", 1);
        CVRockets* chosen = rocket >= 0 && rocket <= 4   ? rockets_[0].get()
                            : rocket == 5 || rocket == 6 ? rockets_[1].get()
                                                         : nullptr;
        for (auto& weapon : rockets_) {
            if (weapon.get() == chosen) {
                weapon->set_kind(rocket);
                weapon->set_active(true);
                weapon->reset_salvos();
                weapon->set_deploy(deploy);
                // Written just when a launcher is chosen; switching to no launcher leaves the
                // previous value standing.
                g_settings.weapon_value2 = kRocketSpeed;
            } else {
                weapon->set_deploy(Retreat(*weapon, initial));
            }
        }
        if (!initial)
            play(bomb_);
    }
    // Runs after both pairs are settled, so the message carries the final kinds, including the one
    // that did not change.
    if (changed)
        announce_weapons();
}

void CVWeaponSystem::announce_weapons() const {
    // The display runs before the player's ship in the frame: keep 1.
    if (laser_kind_ >= 0 && laser_kind_ <= 9) {
        // The range test keeps the index inside the table, and a missing weapon sends nothing.
        // Laser kind 8 sends "laser2" with level "3".
        const CVIndicator& i = kLaserIndicators[laser_kind_];
        g_commands.send(kUpgrades, i.command, i.level, 1);
    }
    if (rocket_kind_ >= 0 && rocket_kind_ <= 6) {
        const CVIndicator& i = kRocketIndicators[rocket_kind_];
        g_commands.send(kUpgrades, i.command, i.level, 1);
    }
}

void CVWeaponSystem::damage_gun() {
    if (!lasers_[0])
        return;
    const bool launcher = rockets_[0]->active() || rockets_[1]->active();
    CVWeapon* weapon = nullptr;
    // With a launcher active the hit goes to laser or launcher at even odds; without one it goes
    // to the laser and no random number is drawn for the choice.
    if (!launcher || VRand() % 2 == 0)
        weapon = lasers_[0]->active()   ? lasers_[0].get()
                 : lasers_[1]->active() ? lasers_[1].get()
                                        : nullptr;
    else
        weapon = rockets_[0]->active() ? rockets_[0].get() : rockets_[1].get();
    if (!weapon)
        return; // no laser in use: nothing to damage
    // Picks one of four guns, 0 to 3. The message goes out just when the weapon reports true.
    if (weapon->damage_gun(VRand() % 4))
        g_commands.send(kDisplay, "small_message", "2", 1);
}

void CVWeaponSystem::repair_guns() {
    if (!lasers_[0])
        return;
    bool any = false;
    // The repair call stands left of the ||, so it runs for every weapon; the other way round, the
    // first success would skip the rest.
    for (auto& weapon : lasers_)
        any = weapon->repair_guns() || any;
    for (auto& weapon : rockets_)
        any = weapon->repair_guns() || any;
    if (any)
        g_commands.send(kDisplay, "small_message", "3", 1);
}

void CVWeaponSystem::toggle_zoom() {
    g_commands.send(kDisplay, "change_target", "", 1);
    zoomed_ = !zoomed_;
    // Inactive weapons get the zoom too, so one selected later already matches the view.
    for (auto& weapon : lasers_)
        weapon->set_zoom(zoomed_);
    for (auto& weapon : rockets_)
        weapon->set_zoom(zoomed_);
    publish_zoom();
    g_commands.send("graphics", "change_camera", "", 0);
    play(zoomed_ ? inc_ : dec_);
}

void CVWeaponSystem::publish_zoom() const {
    g_settings.weapon_value3 = zoom_value();
    g_graphics.set_zoom_target(zoom_value());
}

void CVWeaponSystem::play(CVSound* sound) const {
    if (!sound)
        return;
    // Starts from the beginning even if the sound is still running, as when set_weapons() changes
    // both kinds and plays bomb_ twice.
    sound->rewind();
    sound->play(false);
}
