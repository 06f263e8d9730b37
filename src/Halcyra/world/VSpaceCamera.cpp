// The space camera's life and view: loading, the frame order, steering and
// turning about the origin, the shakes, the chase view, handing the view over,
// the cockpit frames and radar, and the menu world's demo flight. The ship's
// reactions (force fields, enemy shots, sparks, bonuses) are in
// VPlayerShip.cpp.
//
// Game-mode frame, in this order:
//    1 timed force fields run out          8 cockpit frames and radar placed
//    2 "space_camera" mailbox              9 lens-flare checks against the frame
//    3 steering input                     10 "target_pos"
//    4 turning about the origin           11 bonuses and the "shields" key
//    5 shakes                             12 fields and sparks drawn
//    6 chase view                         13 permanent field drains
//    7 view to the renderer and listener; 14 enemy shots
//      weapon system and backdrop updated
#include "Halcyra/world/VSpaceCamera.h"

#include "Halcyra/kit/VLensFlareMessages.h"
#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/kit/VRayTest.h"
#include "Halcyra/world/VDemoFighters.h"
#include "Halcyra/world/VRadar.h"
#include "Halcyra/world/VSkyBox.h"
#include "Halcyra/world/VStarField.h"

#include "Velox/audio/VAudio.h"
#include "Velox/audio/VSound.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VLoader.h"
#include "Velox/scene/VParticles.h"

#include <algorithm>
#include <cmath>

namespace {

// Points at the view inside a loaded game-mode camera. A demo load does not set it, so callers of
// VCurrentPlayerView() must expect null.
const CVPlayerView* g_player_view = nullptr;

constexpr float kChaseUp = 11.25f;
constexpr float kChaseBack = 7.5f;
// Share of the remaining way covered per unit of time: a step of 0.02 moves the view 0.12 of the
// way to its goal.
constexpr float kChaseSmoothing = 6.0f;
// Both shake times are tied to the formulas in compute_drawn_view(): 0.05 - 0.25t reaches zero at
// 0.2 and 0.05 - 0.05t at 1.0. A longer time would let the amplitude grow again with its sign
// reversed.
constexpr float kHitShakeTime = 0.2f;
constexpr float kBlastShakeTime = 1.0f;
// Demo flight without fighters: a slow turn about the vertical with a gentle
// nod, so the menu shows the whole scene over a minute and a half. It starts a
// little before the sun, which crosses the picture in the first half minute.
constexpr float kDemoYawRate = 0.07f;
// An angle in radians. At a yaw rate of 0.07 the view turns through it in about 11.4 seconds and
// then points at the sun's bearing.
constexpr float kDemoSunLead = 0.8f;
constexpr float kDemoPitch = 0.22f;
// The nod is a sine of time, so one full up and down takes 2 pi / 0.11, about 57 seconds.
constexpr float kDemoPitchRate = 0.11f;
// Demo flight behind a fighter.
constexpr float kFollowBack = 14.0f;
constexpr float kFollowUp = 4.0f;
constexpr float kFollowAhead = 25.0f;
constexpr float kFollowSmoothing = 3.0f;

CVStarFieldParams StoneField() {
    CVStarFieldParams p;
    p.descriptor = "stone.adf";
    p.mode = VStarMode::Stones;
    p.count = 350;
    p.box_min = {-150, -150, -150};
    p.box_max = {150, 150, 150};
    p.scale_min = 0.15f;
    p.scale_max = 0.3f;
    p.speed = 8;
    p.fade_distance = 40;
    return p;
}

// A step of smoothing towards a goal; the share is kept at most 1 so that a
// long frame lands on the goal instead of overshooting it.
D3DXVECTOR3 Smooth(const D3DXVECTOR3& from, const D3DXVECTOR3& goal, float share) {
    // From 0 to a goal of 10 with share 0.12 gives 1.2. A share of 0, as in a frame with no time
    // step, leaves the value where it is.
    return from + (goal - from) * std::clamp(share, 0.0f, 1.0f);
}

} // namespace

const CVPlayerView* VCurrentPlayerView() {
    return g_player_view;
}

std::unique_ptr<CVSpaceCamera> VCreateSpaceCamera(int level_index) {
    return std::make_unique<CVSpaceCamera>(level_index);
}

CVSpaceCamera::CVSpaceCamera(int level_index, WeaponFactory weapons)
    : CVGameObject("space_camera"), level_(level_index), weapon_factory_(std::move(weapons)) {}

CVSpaceCamera::~CVSpaceCamera() {
    unload();
}

void CVSpaceCamera::unload() {
    // Cleared only if it is still this camera's own view, so that destroying an old camera does
    // not take the pointer away from a newer one.
    if (g_player_view == &view_)
        g_player_view = nullptr;
    // The loops are stopped before the fields are reset, since the reset drops the pointers needed
    // to stop them.
    for (Field* f : {&fields_[0], &fields_[1], &fields_[2], &permanent_})
        if (f->loop)
            f->loop->stop();
    fields_ = {};
    permanent_ = {};
    permanent_on_ = false;
    sparks_.clear();
    fighters_.clear();
    radar_.reset();
    chase_.reset();
    cockpit_.reset();
    cockpit_shield_ = chase_shield_ = nullptr;
    ship_.reset();
    stones_.reset();
    sky_.reset();
    weapons_.reset();
    field_hit_sound_ = nullptr;
}

// Unloads first, so it can be called again on the same camera. If the backdrop or the ship fails,
// it unloads once more, so no half-built world is left behind; a weapon system that fails to start
// is only traced.
Status CVSpaceCamera::load(bool demo) {
    unload();
    demo_ = demo;
    // Reset before the weapon factory is called, because the factory is handed this view.
    view_ = CVPlayerView{};
    smooth_eye_ = drawn_eye_ = view_.eye;
    smooth_look_at_ = drawn_look_at_ = view_.look_at;
    if (!demo && weapon_factory_) {
        weapons_ = weapon_factory_(view_);
        Status started = weapons_ ? weapons_->start() : S_OK;
        if (Failed(started)) // the ship flies on with what did start
            VELOX_TRACE_ERROR(started);
    }
    auto sky = std::make_unique<CVSkyBox>(level_);
    Status status = sky->init();
    auto stones = std::make_unique<CVStarField>(StoneField());
    if (Succeeded(status))
        status = stones->init();
    if (Failed(status)) {
        VELOX_TRACE_ERROR(status);
        VTrace("space camera: can't build the backdrop of scene %d\n", level_ + 1);
        unload();
        return status;
    }
    // Both are moved in together after both have succeeded. hand_over_view() depends on this: it
    // tests sky_ alone before using stones_.
    sky_ = std::move(sky);
    stones_ = std::move(stones);
    if (demo) {
        fighters_ = VCreateDemoFighters();
        const D3DXVECTOR3 sun = sky_->sun_world_position();
        // atan2(x, z) matches update_demo(), which puts the sine of the yaw into x and the cosine
        // into z. A sun along +x has yaw 1.571, so the flight starts at 0.771.
        demo_yaw_ = std::atan2(sun.x, sun.z) - kDemoSunLead;
        demo_time_ = 0;
    } else {
        status = load_game_models();
        if (Failed(status)) {
            VELOX_TRACE_ERROR(status);
            VTrace("space camera: can't load the player's ship\n");
            unload();
            return status;
        }
        energy_ = 40;
        // Published only after the ship has loaded, so a failed load does not offer its view to
        // others.
        g_player_view = &view_;
        place_frames(0);
        send_target_position();
    }
    sky_->place(drawn_eye_);
    stones_->set_view(drawn_eye_, drawn_look_at_);
    VTrace("space camera: scene %d%s\n", level_ + 1, demo ? " (menu)" : "");
    return S_OK;
}

void CVSpaceCamera::set_energy_factor(float factor) {
    energy_factor_ = factor;
    // The energy is set outright, not scaled from its present value, so earlier losses are
    // forgotten.
    energy_ = full_energy() * factor;
}

void CVSpaceCamera::set_weapons(int laser_kind, int rocket_kind, bool initial) {
    laser_kind_ = laser_kind;
    rocket_kind_ = rocket_kind;
    if (weapons_)
        weapons_->set_weapons(laser_kind, rocket_kind, initial);
}

void CVSpaceCamera::set_active(bool active) {
    CVGameObject::set_active(active);
    // The input manager reads its mailbox before the loop runs: keep 1 reaches it.
    g_commands.send("input", "joystick_enabled", active ? "1" : "0", 1);
}

float CVSpaceCamera::full_energy() const {
    // Each step of difficulty takes 3 off the full value: difficulty 2 gives kFullEnergy - 6.
    return kFullEnergy - 3.0f * static_cast<float>(g_settings.difficulty);
}

D3DXVECTOR3 CVSpaceCamera::forward() const {
    return VNormalized(view_.look_at - view_.eye);
}

// Forward cross up is the opposite of the right vector built in turn(): forward +z and up +y give
// -x. It has unit length only while up is perpendicular to forward, which turn() restores after
// each rotation.
D3DXVECTOR3 CVSpaceCamera::side() const {
    D3DXVECTOR3 f = forward(), s;
    D3DXVec3Cross(&s, &f, &view_.up);
    return s;
}

// Can be null: a demo load creates neither model, so callers check the result.
const CVGameObject* CVSpaceCamera::frame_model() const {
    return view_.chase_view ? chase_.get() : cockpit_.get();
}

Status CVSpaceCamera::update(float) {
    // The step passed to update() is ignored. A time scale of 0 freezes the camera with a step of
    // 0; other scales are not applied here.
    const float dt = g_time_scale != 0 ? g_frame_time : 0.0f;
    return demo_ ? update_demo(dt) : update_game(dt);
}

Status CVSpaceCamera::update_game(float dt) {
    update_fields(dt);
    read_camera_mailbox();
    steer(dt);
    advance_shakes(dt);
    compute_drawn_view(dt);
    // A backdrop failure ends the frame at this point, so the frames, bonuses, fields and enemy
    // shots below are skipped.
    Status status = hand_over_view(dt);
    if (Failed(status))
        return status;
    hide_faded_shields();
    place_frames(dt);
    // Follows place_frames() so that the ray meets the frame model where it stands in this frame.
    check_lens_flare();
    send_target_position();
    read_bonuses_and_keys();
    draw_fields(dt);
    drain_permanent_field(dt);
    time_since_hit_ += dt;
    handle_enemy_shots();
    return S_OK;
}

void CVSpaceCamera::read_camera_mailbox() {
    const CVMailbox* box = g_commands.mailbox("space_camera");
    if (!box)
        return;
    for (const CVCommand& message : *box) {
        if (message.command == "damage") {
            // An enemy rammed the ship.
            start_hit_shake(view_.up);
            time_since_hit_ = 0;
            flash_shields();
            // About one ramming in a hundred goes to the gun instead of sending "enemy_hit". In
            // god mode, or without a weapon system, such a hit does neither.
            if (VRand() % 100 == 3) {
                if (!g_settings.god_mode && weapons_)
                    weapons_->damage_gun();
            } else {
                g_commands.send("game_interface", "enemy_hit", "50", 1);
            }
        } else if (message.command == "first_frame") {
            // Makes the steer() call later in this frame ignore its mailbox once. The rates are
            // zeroed as well because they persist from frame to frame and would go on turning the
            // ship.
            skip_input_ = true;
            yaw_rate_ = pitch_rate_ = 0;
        } else if (message.command == "update_weapon_info") {
            announce_weapons();
        } else if (message.command == "hit") {
            // Zero restarts the shake even if one is running. Its direction is picked at random,
            // sideways or upwards.
            blast_shake_ = 0;
            blast_direction_ = VRand() % 2 ? side() : view_.up;
        }
    }
}

void CVSpaceCamera::steer(float dt) {
    const CVMailbox* box = g_commands.mailbox("joystick");
    float yaw = 0, pitch = 0;
    bool moved = false;
    if (skip_input_) {
        skip_input_ = false;
    } else if (g_settings.game_active && box) {
        // Zooming beyond 200 halves the steering in both control modes.
        const bool zoomed = weapons_ && weapons_->zoom_value() > 200;
        for (const CVCommand& message : *box) {
            if (message.command != "move")
                continue;
            float v[4];
            const std::vector<std::string> fields = SplitArguments(message.arguments);
            if (fields.size() != 4 || !VParseFloatFields(fields, 0, v, 4)) {
                // A malformed message is traced and skipped, which leaves the rates from the last
                // good one in force.
                VTraceBadValue("steering", message.arguments);
                continue;
            }
            moved = true;
            if (g_settings.simple_controls) {
                const float k = zoomed ? 0.5f : 1.0f;
                // Simple controls turn the value straight into an angle: v[2] = 10 without zoom
                // gives -0.075. It is assigned, not summed, so the last move of a frame counts.
                yaw = v[2] * k * -0.0075f;
                pitch = v[3] * k * -0.0075f * (g_settings.invert ? 1.0f : -1.0f);
            } else {
                const float y = g_settings.invert ? v[1] : -v[1];
                const float rate = zoomed ? -8.0f : -16.0f;
                yaw_rate_ = rate * v[0];
                pitch_rate_ = rate * y;
            }
        }
    }
    if (!g_settings.simple_controls) {
        // Here the messages set a rate instead, which keeps turning the ship in frames without a
        // move. A rate of -16 over a step of 0.02 gives about -0.036.
        yaw = dt * yaw_rate_ / 9.0f;
        pitch = dt * pitch_rate_ / 9.0f;
    } else if (!moved) {
        yaw = pitch = 0;
    }
    turn(yaw, pitch);
}

void CVSpaceCamera::turn(float yaw, float pitch) {
    if (yaw != 0 || pitch != 0) {
        // Taken before the rotation, because side() is computed from the up vector and the look-at
        // point that change below.
        const D3DXVECTOR3 s = side();
        D3DXMATRIX about_up, about_side;
        D3DXMatrixRotationAxis(&about_up, &view_.up, -yaw);
        D3DXMatrixRotationAxis(&about_side, &s, -pitch);
        const D3DXMATRIX r = about_up * about_side;
        view_.orientation = view_.orientation * r;
        D3DXVec3TransformNormal(&view_.up, &view_.up, &r);
        D3DXVec3TransformCoord(&view_.look_at, &view_.look_at, &r);
        // The eye is turned about the world origin, not about itself, so an eye away from the
        // origin swings round it.
        D3DXVec3TransformCoord(&view_.eye, &view_.eye, &r);
        yaw_total_ += yaw;
        pitch_total_ += pitch;
        // Keep the frame orthonormal however long the ship turns: rounding
        // would otherwise slowly skew and shrink it.
        const D3DXVECTOR3 ahead = view_.look_at - view_.eye;
        const float reach = D3DXVec3Length(&ahead);
        const D3DXVECTOR3 f = forward();
        // Takes out the part of up that lies along forward: up (0, 1, 0.1) with forward (0, 0, 1)
        // becomes (0, 1, 0).
        D3DXVECTOR3 up = view_.up - f * D3DXVec3Dot(&view_.up, &f);
        view_.up = VNormalized(up);
        D3DXVECTOR3 right;
        D3DXVec3Cross(&right, &view_.up, &f);
        view_.look_at = view_.eye + f * reach;
        // The rows are right, up and ahead. They replace the product formed above, so its rounding
        // is not carried into the next turn.
        view_.orientation = {right.x, right.y, right.z, 0, view_.up.x, view_.up.y, view_.up.z, 0,
                             f.x,     f.y,     f.z,     0, 0,          0,          0,          1};
    }
    if (ship_) {
        // Done even when nothing turned, so the ship has a matrix from the first frame. There is
        // no translation: the ship stays at the origin.
        D3DXMATRIX scaling;
        D3DXMatrixScaling(&scaling, 6, 6, 6);
        ship_->set_world_matrix(scaling * view_.orientation);
    }
}

void CVSpaceCamera::start_hit_shake(const D3DXVECTOR3& direction) {
    hit_shake_ = 0;
    hit_direction_ = direction;
}

// A shake timer counts up from 0 and rests at -1. The test for >= 0 comes first, so an idle timer
// does not have the step added to it.
void CVSpaceCamera::advance_shakes(float dt) {
    if (hit_shake_ >= 0 && (hit_shake_ += dt) > kHitShakeTime)
        hit_shake_ = -1;
    if (blast_shake_ >= 0 && (blast_shake_ += dt) > kBlastShakeTime)
        blast_shake_ = -1;
}

void CVSpaceCamera::compute_drawn_view(float dt) {
    D3DXVECTOR3 offset;
    // A blast shake takes precedence over a hit shake; the two are not added. Its amplitude falls
    // from 0.05 through 0.025 at half time to 0.
    if (blast_shake_ >= 0) {
        const float t = blast_shake_;
        offset = blast_direction_ * (std::sin(30 * t) * (0.05f - 0.05f * t));
    } else if (hit_shake_ >= 0) {
        const float t = hit_shake_;
        offset = hit_direction_ * (std::sin(60 * t) * (0.05f - 0.25f * t) * 2);
    }
    if (view_.chase_view) {
        const D3DXVECTOR3 f = forward();
        const D3DXVECTOR3 eye_goal = view_.eye + view_.up * kChaseUp - f * kChaseBack;
        // The look-at point is pushed ahead as far as the eye is drawn back.
        const D3DXVECTOR3 look_goal = view_.look_at + f * kChaseBack;
        smooth_eye_ = Smooth(smooth_eye_, eye_goal, dt * kChaseSmoothing);
        smooth_look_at_ = Smooth(smooth_look_at_, look_goal, dt * kChaseSmoothing);
    } else {
        // Out of the chase view the smoothing rests in the cockpit, so the
        // chase view always glides out from there.
        smooth_eye_ = view_.eye;
        smooth_look_at_ = view_.look_at;
    }
    // The shake is added after smoothing, so it does not leak into the smoothed position. Shifting
    // both points alike moves the picture without turning it.
    drawn_eye_ = smooth_eye_ + offset;
    drawn_look_at_ = smooth_look_at_ + offset;
}

Status CVSpaceCamera::hand_over_view(float dt) {
    const float aspect = g_settings.screen_height > 0
                             ? static_cast<float>(g_settings.screen_width) /
                                   static_cast<float>(g_settings.screen_height)
                             : 4.0f / 3.0f;
    // Has to come before the sky box update, whose flare test reads the view, the projection and
    // the eye back from the renderer.
    g_graphics.set_camera(drawn_eye_, drawn_look_at_, view_.up, kFieldOfView, aspect, kNear, kFar);
    g_audio.set_listener(drawn_eye_);
    // Weapon errors are only traced, while errors of the backdrop below are returned to the
    // caller.
    if (weapons_) {
        Status status = weapons_->update(dt);
        if (Failed(status))
            VELOX_TRACE_ERROR(status);
    }
    if (!sky_)
        return S_OK;
    sky_->place(drawn_eye_);
    Status status = sky_->update(dt);
    if (Failed(status))
        return status;
    stones_->set_view(drawn_eye_, drawn_look_at_);
    return stones_->update(dt);
}

void CVSpaceCamera::place_frames(float dt) {
    D3DXMATRIX at;
    // With look-at (0, 0, 1) and up (0, 1, 0) the frame sits at (0, 0.05, 0.5). It follows the
    // steered view and not the drawn one, so a shake shows as movement against the frame.
    const D3DXVECTOR3 frame = view_.up * 0.05f + view_.look_at * 0.5f;
    D3DXMatrixTranslation(&at, frame.x, frame.y, frame.z);
    // Both models are placed although only the current one is updated, so a change of view finds
    // the other already in position.
    for (CVGameObject* model : {cockpit_.get(), chase_.get()})
        if (model)
            model->set_world_matrix(view_.orientation * at);
    if (CVGameObject* current = const_cast<CVGameObject*>(frame_model())) {
        Status status = current->update(dt);
        if (Failed(status))
            VELOX_TRACE_ERROR(status);
    }
    if (radar_ && !view_.chase_view) {
        Status status =
            radar_->update(dt, view_.orientation, view_.look_at * 0.65f - view_.up * 0.3f);
        if (Failed(status))
            VELOX_TRACE_ERROR(status);
    }
}

void CVSpaceCamera::check_lens_flare() {
    const CVMailbox* box = g_commands.mailbox(kLensFlareMailbox);
    const CVGameObject* frame = frame_model();
    if (!box || !frame)
        return;
    for (const CVCommand& message : *box) {
        CVLensFlareCheck check;
        // The mailbox also carries the position and hidden messages, which are passed over here.
        if (message.command != "check" || Failed(VParseLensFlareCheck(message, check)))
            continue;
        CVRayHit hit;
        if (VRayHitMesh(*frame, check.eye, check.direction * 10.0f, check.distance, hit))
            VSendLensFlareHidden();
    }
}

void CVSpaceCamera::send_target_position() const {
    const float x = static_cast<float>(g_settings.screen_width) * 0.5f;
    float y = static_cast<float>(g_settings.screen_height) * 0.5f;
    // The chase view lowers the target by a thirtieth of the height: at 600 pixels y goes from 300
    // to 320.
    if (view_.chase_view)
        y += static_cast<float>(g_settings.screen_height) / 30.0f;
    g_commands.sendf("game_interface", "target_pos", 1, "%f,%f", x, y);
}

Status CVSpaceCamera::update_demo(float dt) {
    demo_time_ += dt;
    for (auto& fighter : fighters_) {
        Status status = fighter->update(dt);
        if (Failed(status))
            VELOX_TRACE_ERROR(status);
    }
    if (!fighters_.empty()) {
        // Behind and above the first fighter, looking past it along its nose.
        const D3DXMATRIX& m = fighters_.front()->world_matrix();
        const D3DXVECTOR3 at(m.m[3][0], m.m[3][1], m.m[3][2]);
        // Row 0 is the model's x axis, and the nose points along its negative. Normalising removes
        // any scale in the matrix, so the follow distances hold.
        const D3DXVECTOR3 nose = VNormalized({-m.m[0][0], -m.m[0][1], -m.m[0][2]});
        const D3DXVECTOR3 top = VNormalized({m.m[1][0], m.m[1][1], m.m[1][2]});
        view_.eye =
            Smooth(view_.eye, at - nose * kFollowBack + top * kFollowUp, dt * kFollowSmoothing);
        // Eye, look-at and up use the same share, so the view glides as one from its starting pose
        // to the fighter.
        view_.look_at = Smooth(view_.look_at, at + nose * kFollowAhead, dt * kFollowSmoothing);
        view_.up = Smooth(view_.up, top, dt * kFollowSmoothing);
    } else {
        // Computed from the total time instead of being added up frame by frame, so rounding does
        // not build up. The cosine of the pitch keeps the look direction at unit length.
        const float yaw = demo_yaw_ + demo_time_ * kDemoYawRate;
        const float pitch = kDemoPitch * std::sin(demo_time_ * kDemoPitchRate);
        view_.eye = {};
        view_.look_at = {std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                         std::cos(yaw) * std::cos(pitch)};
        view_.up = {0, 1, 0};
    }
    drawn_eye_ = view_.eye;
    drawn_look_at_ = view_.look_at;
    // Roughly one frame in twenty sends an explosion near the eye, so their number follows the
    // frame rate.
    if (VRand() % 20 == 4) {
        const D3DXVECTOR3 p = drawn_eye_ + D3DXVECTOR3(static_cast<float>(VRand() % 200 - 100),
                                                       static_cast<float>(VRand() % 200 - 100),
                                                       static_cast<float>(VRand() % 200 - 100));
        g_commands.sendf("f_exp", "pos", 0, "1,%f,%f,%f,0,0,0,1,1", p.x, p.y, p.z);
    }
    // The demo shares the game's hand-over; load() creates no weapon system for it, so that part
    // is skipped.
    return hand_over_view(dt);
}
