#include "Halcyra/autopilot/VAutopilot.h"

#include "Halcyra/enemies/VFighter.h"
#include "Halcyra/enemies/VFlagship.h"
#include "Halcyra/kit/VFighterList.h"
#include "Halcyra/kit/VLevelEvents.h"
#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/kit/VShotBoard.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VStrings.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VGameObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Ids of contacts that are not ships (ships use their handles).
constexpr std::uint64_t kRocketIds = std::uint64_t{1} << 40;
constexpr std::uint64_t kCapsuleIds = std::uint64_t{2} << 40;
// A capsule reported within this distance of last frame's is the same one.
constexpr float kCapsuleMatch = 3.0f;
// A marker belongs to a capsule whose projection lies this close, in pixels.
constexpr float kMarkerMatch = 4.0f;
// Seconds between two presses of the zoom key or the field button.
constexpr float kToggleInterval = 0.5f;
constexpr float kCapsuleRadius = 3.0f;
constexpr float kRocketRadius = 1.0f;

const char* const kButtonActions[3][2] = {
    {"fire", nullptr}, {"map", "fire2"}, {"shields", nullptr}};

// VELOX_TRACE_INPUT=1 traces what the autopilot sends, as the input manager
// traces its own commands ("autopilot: keyboard fire 1").
bool TraceCommands() {
    static const bool on = [] {
        const char* value = std::getenv("VELOX_TRACE_INPUT");
        return value && *value && *value != '0';
    }();
    return on;
}

void Send(const char* target, const char* command, const std::string& arguments) {
    g_commands.send(target, command, arguments, 0);
    if (TraceCommands()) {
        std::string line = "autopilot: ";
        line.append(target).append(" ").append(command).append(" ").append(arguments) += '\n';
        VTraceText(line.c_str());
    }
}

// The name on a capsule's marker without the seconds: "Life down (12)" -> "Life down".
std::string MarkerName(const std::string& text) {
    std::size_t paren = text.rfind(" (");
    return paren == std::string::npos ? text : text.substr(0, paren);
}

// A capsule that hurts when shot: the one that takes life and the one that
// speeds the enemies up.
bool HarmfulName(const std::string& name) {
    for (const char* key : {"lifedown", "timeup"}) {
        const std::string& text = Text(key);
        if (name == (text.empty() ? std::string(key) : text))
            return true;
    }
    return false;
}

float BoxRadius(const CVGameObject& object) {
    D3DXVECTOR3 extent = object.box().world_max() - object.box().world_min();
    float radius = 0.5f * D3DXVec3Length(&extent);
    if (!std::isfinite(radius) || radius < 1.0f)
        return 2.0f;
    return std::min(radius, 80.0f);
}

} // namespace

CVAutopilot::CVAutopilot() {
    VTrace("autopilot on\n");
}

void CVAutopilot::release_all() {
    for (int button = 0; button < 3; ++button)
        set_button(button, false);
    if (zoom_key_held_) {
        Send("keyboard", "weapons", "0");
        zoom_key_held_ = false;
    }
}

void CVAutopilot::set_button(int button, bool down) {
    if (button_held_[button] == down)
        return;
    button_held_[button] = down;
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d", button, mouse_.cursor_x(), mouse_.cursor_y());
    Send("mouse", down ? "down" : "up", text);
    for (const char* action : kButtonActions[button])
        if (action)
            Send("keyboard", action, down ? "1" : "0");
}

void CVAutopilot::update(float dt) {
    const bool playing =
        g_settings.game_active && g_settings.game_loaded && !g_settings.paused && g_time_scale != 0;
    if (!playing) {
        if (playing_)
            release_all();
        playing_ = false;
        return;
    }
    if (screen_w_ != g_settings.screen_width || screen_h_ != g_settings.screen_height) {
        // The mouse keeps its place for the whole run, as a real one does;
        // only a new screen size starts it afresh.
        screen_w_ = g_settings.screen_width;
        screen_h_ = g_settings.screen_height;
        mouse_.reset(screen_w_, screen_h_);
    }
    if (level_starts_ != VLevelStartCount()) {
        // A new level: nothing of the last one is known, the field is down.
        level_starts_ = VLevelStartCount();
        brain_ = CVAutopilotBrain{};
        last_positions_.clear();
        capsules_.clear();
        field_on_ = false;
    }
    playing_ = true;
    since_field_ += dt;
    since_zoom_ += dt;

    CVApWorld world;
    gather(world, dt);
    decision_ = brain_.decide(world);

    // Buttons first, as the input manager sends them, then the movement, then keys.
    // The rocket button and the toggles are clicks: down one frame, up the next.
    set_button(0, decision_.fire);
    set_button(1, decision_.fire_rocket && !button_held_[1]);
    bool toggle_field = decision_.field != field_on_ && since_field_ >= kToggleInterval;
    if (toggle_field && !button_held_[2]) {
        set_button(2, true);
        field_on_ = !field_on_;
        since_field_ = 0;
    } else {
        set_button(2, false);
    }
    steer(decision_, world.zoom_value);
    bool zoomed = world.zoom_value > 200;
    if (zoom_key_held_) {
        Send("keyboard", "weapons", "0");
        zoom_key_held_ = false;
    } else if (decision_.zoom != zoomed && since_zoom_ >= kToggleInterval) {
        Send("keyboard", "weapons", "1");
        zoom_key_held_ = true;
        since_zoom_ = 0;
    }
}

void CVAutopilot::steer(const CVApDecision& decision, float zoom_value) {
    // Without a target the view holds still (the steering point goes back to
    // the centre when the turn rates last).
    float yaw = 0, pitch = 0;
    if (decision.has_target) {
        CVApView view;
        view.forward = g_graphics.view_direction();
        const D3DXMATRIX& m = g_graphics.view();
        view.up = D3DXVECTOR3(m.m[0][1], m.m[1][1], m.m[2][1]);
        VApAimErrors(view, decision.aim, yaw, pitch);
    }
    int raw_x = 0, raw_y = 0;
    mouse_.plan(yaw, pitch, zoom_value, g_settings.simple_controls, g_settings.invert,
                g_settings.mouse, raw_x, raw_y);
    CVApMouseMove move = mouse_.move(raw_x, raw_y, g_settings.mouse);
    if (!move.sent)
        return;
    char text[96];
    std::snprintf(text, sizeof text, "%d,%d", move.cursor_x, move.cursor_y);
    Send("mouse", "move", text);
    std::snprintf(text, sizeof text, "%f,%f,%d,%d", move.steer_x, move.steer_y, move.dx, move.dy);
    Send("joystick", "move", text);
}

void CVAutopilot::gather(CVApWorld& world, float dt) {
    world.dt = dt;
    world.view.forward = g_graphics.view_direction();
    const D3DXMATRIX& m = g_graphics.view();
    world.view.up = D3DXVECTOR3(m.m[0][1], m.m[1][1], m.m[2][1]);
    world.zoom_value = std::max(200.0f, g_settings.weapon_value3);
    // The weapon system publishes its laser's speed: 150 with bolts, 0 with
    // beams, which reach their end at once (no lead), as before anything is
    // published.
    world.shot_speed = std::max(0.0f, g_settings.weapon_value1);
    world.field_on = field_on_;
    if (const CVMailbox* box = g_commands.mailbox("game_interface"))
        for (const CVCommand& message : *box) {
            float share = 0;
            if (message.command == "permanent_field" && VParseFloat(message.arguments, share))
                world.field_share = share;
        }
    if (world.field_share >= 0 && world.field_share <= 0.0f)
        field_on_ = false; // the field went out with its energy
    gather_ships(world);
    gather_shots(world);
    gather_capsules(world);
    estimate_velocities(world, dt);
}

// The jump gate looks like a portal, not a ship: a player does not shoot at it
// (it takes no hits).
static bool IsJumpGate(const CVGameObject& object) {
    const auto* flagship = dynamic_cast<const CVFlagship*>(&object);
    return flagship && flagship->gate();
}

static bool IsMeteor(const CVGameObject& object) {
    const auto* fighter = dynamic_cast<const CVFighter*>(&object);
    return fighter && fighter->kind() == VFIGHTER_METEOR;
}

void CVAutopilot::gather_ships(CVApWorld& world) {
    g_fighter_list.for_each_active([&](CVGameObject& object) {
        CVApContact contact;
        const std::string& name = object.name();
        if (name == "fighter")
            contact.kind = IsMeteor(object) ? VApKind::Meteor : VApKind::Fighter;
        else if (name == "destroyer")
            contact.kind = VApKind::Destroyer;
        else if (name == "flagship" && !IsJumpGate(object))
            contact.kind = VApKind::Flagship;
        else
            return; // the jump gate and the backdrop's occluders
        const D3DXMATRIX& w = object.world_matrix();
        contact.position = D3DXVECTOR3(w.m[3][0], w.m[3][1], w.m[3][2]);
        if (contact.kind == VApKind::Flagship)
            contact.to_planet = VLength(contact.position - VPlanetPoint());
        contact.id = object.handle();
        contact.radius = BoxRadius(object);
        world.contacts.push_back(contact);
    });
}

void CVAutopilot::gather_shots(CVApWorld& world) {
    for (const CVEnemyShot& shot : VEnemyShots()) {
        if (!shot.hurts)
            continue;
        world.shots.push_back({shot.start, shot.end});
        if (shot.kind == VSHOOTER_ROCKET) {
            CVApContact rocket;
            rocket.id = kRocketIds | static_cast<std::uint32_t>(shot.number);
            rocket.kind = VApKind::Rocket;
            rocket.position = shot.end;
            rocket.radius = kRocketRadius;
            world.contacts.push_back(rocket);
        }
    }
}

void CVAutopilot::gather_capsules(CVApWorld& world) {
    for (CVCapsule& capsule : capsules_)
        capsule.seen = false;
    if (const CVMailbox* box = g_commands.mailbox("space_map"))
        for (const CVCommand& message : *box) {
            if (message.command != "bonus")
                continue;
            float p[3];
            if (!VParseFloatFields(SplitArguments(message.arguments), 0, p, 3))
                continue;
            D3DXVECTOR3 position(p[0], p[1], p[2]);
            CVCapsule* match = nullptr;
            for (CVCapsule& capsule : capsules_) {
                D3DXVECTOR3 gap = capsule.position - position;
                if (!capsule.seen && D3DXVec3Length(&gap) < kCapsuleMatch) {
                    match = &capsule;
                    break;
                }
            }
            if (!match) {
                capsules_.push_back({kCapsuleIds | next_capsule_++, position, false, false, false});
                match = &capsules_.back();
            }
            match->position = position;
            match->seen = true;
        }
    std::erase_if(capsules_, [](const CVCapsule& capsule) { return !capsule.seen; });
    read_capsule_names();
    for (const CVCapsule& capsule : capsules_) {
        CVApContact contact;
        contact.id = capsule.id;
        contact.kind = VApKind::Capsule;
        contact.position = capsule.position;
        contact.radius = kCapsuleRadius;
        contact.known = capsule.known;
        contact.harmful = capsule.harmful;
        world.contacts.push_back(contact);
    }
}

// Markers with flag "0" are capsules: "lead x, lead y, x, y, name (s),0,0,0".
void CVAutopilot::read_capsule_names() {
    const CVMailbox* box = g_commands.mailbox("game_interface");
    if (!box || capsules_.empty())
        return;
    for (const CVCommand& message : *box) {
        if (message.command != "target_fighter3")
            continue;
        std::vector<std::string> fields = SplitArguments(message.arguments);
        float point[4];
        if (fields.size() < 8 || fields.back() != "0" || !VParseFloatFields(fields, 0, point, 4))
            continue;
        const std::string name = MarkerName(fields[4]);
        for (CVCapsule& capsule : capsules_) {
            D3DXVECTOR3 screen = g_graphics.project(capsule.position);
            if (std::fabs(screen.x - point[2]) < kMarkerMatch &&
                std::fabs(screen.y - point[3]) < kMarkerMatch) {
                capsule.known = true;
                capsule.harmful = HarmfulName(name);
            }
        }
    }
}

void CVAutopilot::estimate_velocities(CVApWorld& world, float dt) {
    std::unordered_map<std::uint64_t, D3DXVECTOR3> positions;
    for (CVApContact& contact : world.contacts) {
        positions[contact.id] = contact.position;
        auto last = last_positions_.find(contact.id);
        if (last != last_positions_.end() && dt > 0)
            contact.velocity = (contact.position - last->second) / dt;
    }
    last_positions_ = std::move(positions);
}
