/*
 * Moves, draws and reports an enemy ship for the classes derived from it. The steering helpers
 * write steer_, the turning ones rotate forward_, side_ and orientation_ together, and
 * apply_world() makes the matrix for model and bubble from the result. Once a ship has moved,
 * update_model() places its parts and, while it is active, sends the radar and display reports.
 * measure_eye() has to run before that, because report_display() chooses its messages by the
 * stored eye_distance_.
 */
#include "Halcyra/enemies/VEnemyShip.h"

#include "Halcyra/kit/VFighterList.h"
#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/kit/VModelLibrary.h"
#include "Halcyra/kit/VRayTest.h"
#include "Halcyra/kit/VShipPoints.h"
#include "Halcyra/kit/VShotBoard.h"

#include "Velox/audio/VSound.h"
#include "Velox/core/VClamp.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VStrings.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VVertexEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kBubbleFlashFade = -125.0f;
constexpr float kTargetInfoReach = 100.0f; // pixels from the screen centre
// A weapon speed at or above this, or not above zero, gets no lead: its marker stays on the ship.
constexpr float kLeadSpeedLimit = 1000.0f;

bool InFront(const D3DXVECTOR3& point) {
    const D3DXVECTOR3 view = VPlayerViewDirection();
    const D3DXVECTOR3 offset = point - VPlayerEye();
    return D3DXVec3Dot(&view, &offset) >= 0;
}

// The range is half-open: at a width of 800, x = 0 passes and x = 800 fails. A NaN coordinate
// fails too and counts as off screen.
bool OnScreen(const D3DXVECTOR3& screen) {
    return screen.x >= 0 && screen.x < static_cast<float>(g_graphics.width()) && screen.y >= 0 &&
           screen.y < static_cast<float>(g_graphics.height());
}

// The player's weapon values: laser speed, rocket speed, targeting range.
float LaserSpeed() {
    return g_settings.weapon_value1;
}
float RocketSpeed() {
    return g_settings.weapon_value2;
}
float TargetingRange() {
    return g_settings.weapon_value3;
}

// Hit points may fall as far as the damage of the shots that hit (a number
// from a message): the share is clamped before it becomes an int.
int Percent(float value, float maximum) {
    // 45 of 60 gives 75 and -30 of 60 gives -50; a maximum of zero or less gives 0 instead of a
    // division by zero.
    return maximum > 0 ? VClampedInt(value / maximum * 100.0f, -100000, 100000) : 0;
}

} // namespace

void VSetPlanet(const D3DXVECTOR3& planet, float spread) {
    g_settings.mission_values[0] = planet.x;
    g_settings.mission_values[1] = planet.y;
    g_settings.mission_values[2] = planet.z;
    g_settings.mission_values[3] = spread;
}

D3DXVECTOR3 VPlanetPoint() {
    return {g_settings.mission_values[0], g_settings.mission_values[1],
            g_settings.mission_values[2]};
}

float VPlanetSpread() {
    return g_settings.mission_values[3];
}

D3DXVECTOR3 VPlayerEye() {
    return g_graphics.eye();
}

D3DXVECTOR3 VPlayerViewDirection() {
    return g_graphics.view_direction();
}

// A kind out of range is replaced before the model name is built, so the name agrees with kind_:
// "fighter" with kind 7 of 5 becomes "fighter1".
CVEnemyShip::CVEnemyShip(std::string object_name, int kind, int kind_count)
    : CVGameObject(object_name), kind_(kind) {
    if (kind < 0 || kind >= kind_count) {
        VTraceBadValue(object_name + " kind", std::to_string(kind));
        kind_ = 0;
    }
    model_name_ = object_name + std::to_string(kind_ + 1);
    active_ = false;
}

CVEnemyShip::~CVEnemyShip() {
    // A listed ship that goes before the level ends leaves the list with it.
    g_fighter_list.remove(this);
}

std::string CVEnemyShip::display_name() const {
    const std::string& text = Text(model_name_);
    return text.empty() ? model_name_ : text;
}

// Hit points and maximum start equal, so a positive launch value shows as 100 percent. Speeds,
// fire timers, dead_ and the flight vectors are not touched here.
void CVEnemyShip::reset_launch_values() {
    hit_points_ = max_hit_points_ = launch_hit_points_;
    shield_ = launch_shield_;
    shield_max_ = launch_shield_max_;
    shield_regeneration_ = launch_regeneration_;
    can_fire_ = true;
}

void CVEnemyShip::place_at(const D3DXVECTOR3& where) {
    position = where;
    apply_world();
}

void CVEnemyShip::turn(const D3DXMATRIX& turning) {
    D3DXVec3TransformNormal(&steer_, &steer_, &turning);
    turn_towards_steer(turning);
}

// `turning` has to be a pure rotation in world space: it is applied after the present orientation,
// and nothing here renormalises the vectors, so a scaling in it would stay in them.
void CVEnemyShip::turn_towards_steer(const D3DXMATRIX& turning) {
    D3DXVec3TransformNormal(&forward_, &forward_, &turning);
    D3DXVec3TransformNormal(&side_, &side_, &turning);
    orientation_ = orientation_ * turning;
    apply_world();
}

// Measures the nose from orientation_, not forward_, so a model with another nose_axis() works
// too. An unturned nose at (-1, 0, 0) facing (0, 0, 5) makes a quarter turn to (0, 0, 1). A zero
// direction changes nothing.
void CVEnemyShip::face(const D3DXVECTOR3& direction) {
    const D3DXVECTOR3 want = VSafeNormal(direction);
    if (want == D3DXVECTOR3(0, 0, 0))
        return;
    const D3DXVECTOR3 axis = nose_axis();
    D3DXVECTOR3 nose;
    D3DXVec3TransformNormal(&nose, &axis, &orientation_);
    turn(VRotationFromTo(VSafeNormal(nose), want));
}

void CVEnemyShip::set_speeds(float base, float target, float current) {
    base_speed_ = base;
    target_speed_ = target;
    current_speed_ = current;
}

// busy() alone is not enough: a requested shot, a flash still showing or a light still held counts
// too. Mirror shots are optional, hence the null tests.
bool CVEnemyShip::shots_running() const {
    auto running = [](const CVEnemyShotBase& shot) {
        return shot.busy() || shot.fire_requested() || shot.impact_flash().shown() ||
               shot.reflection_flash().shown() || shot.light_held();
    };
    for (const auto& shot : lasers_)
        if (running(*shot))
            return true;
    for (const auto& shot : beams_)
        if (running(*shot) || (shot->mirror_beam() && running(*shot->mirror_beam())))
            return true;
    for (const auto& shot : rockets_)
        if (running(*shot) || shot->fire_cloud().shown() ||
            (shot->mirror_rocket() && running(*shot->mirror_rocket())))
            return true;
    return false;
}

// The loaded object dies at the end of this method, so the ship keeps clones of its parts. Has to
// run before load_muzzles(), which multiplies by the model_scale_ set here.
Status CVEnemyShip::load_model(const char* module, std::string_view file, float model_scale,
                               bool drop_effect_parts) {
    std::unique_ptr<CVGameObject> source;
    Status status = VLoadModel(file, source);
    if (Failed(status) || !source) {
        status = Failed(status) ? status : E_FAIL;
        VTraceError(module, __LINE__, status);
        return status;
    }
    for (CVComponent* part : source->components()) {
        const auto* drawable = dynamic_cast<const CVDrawable*>(part);
        if (drop_effect_parts && drawable && drawable->material())
            continue;
        std::unique_ptr<CVComponent> copy = part->clone();
        copy->set_name(part->name());
        attach_component(std::move(copy));
    }
    model_scale_ = model_scale;
    apply_world();
    return S_OK;
}

// A missing `part` is no failure: the bubble then has no fade effect, and a flash ends at the next
// update_bubble().
Status CVEnemyShip::load_bubble(const char* module, std::string_view file, std::string_view part) {
    Status status = VLoadModel(file, bubble_);
    if (Failed(status) || !bubble_) {
        status = Failed(status) ? status : E_FAIL;
        VTraceError(module, __LINE__, status);
        return status;
    }
    bubble_->scale = scale;
    if (CVDrawable* surface = VFindDrawable(*bubble_, part)) {
        bubble_fade_ = dynamic_cast<CVMovingTexEffect*>(surface->material());
        if (!bubble_fade_) {
            // A bubble drawn without its own material still flashes and fades.
            auto fade = std::make_unique<CVMovingTexEffect>(0.0f, 0.0f);
            // The raw pointer is taken before the move hands the effect over; bubble_fade_ only
            // refers to it.
            bubble_fade_ = fade.get();
            surface->set_vertex_effect(std::move(fade));
        }
        bubble_fade_->alpha = 0;
        bubble_fade_->alpha_animation = true;
        bubble_fade_->max_alpha = 255;
    }
    bubble_->set_active(false);
    apply_world();
    return S_OK;
}

// Scaling once here leaves world_muzzle() only the turn and the move: a table point (2, 0, 0) at
// scale 0.5 is kept as (1, 0, 0).
void CVEnemyShip::load_muzzles() {
    muzzles_.clear();
    for (const CVModelPoint& point : g_ship_points.muzzles(model_name_))
        muzzles_.push_back(point.at * model_scale_);
    muzzle_ends_.assign(muzzles_.size(), D3DXVECTOR3(0, 0, 0));
}

// With row vectors the leftmost factor acts first, so the model is scaled and turned about its own
// origin before it moves. Call this after changing position or orientation_.
void CVEnemyShip::apply_world() {
    D3DXMATRIX s, t;
    D3DXMatrixScaling(&s, model_scale_, model_scale_, model_scale_);
    D3DXMatrixTranslation(&t, position.x, position.y, position.z);
    const D3DXMATRIX world = s * orientation_ * t;
    scale = {model_scale_, model_scale_, model_scale_};
    set_world_matrix(world);
    // A hidden bubble is placed when it flashes.
    if (bubble_ && bubble_->active()) {
        bubble_->scale = scale;
        bubble_->set_world_matrix(world);
    }
}

// An angle of 0 means the ship points straight at the eye, pi directly away. At the eye point
// itself the direction is a zero vector and the angle comes out as pi/2.
void CVEnemyShip::measure_eye() {
    const D3DXVECTOR3 offset = VPlayerEye() - position;
    eye_distance_ = D3DXVec3Length(&offset);
    to_eye_ = VSafeNormal(offset);
    eye_angle_ = VClampedAcos(D3DXVec3Dot(&forward_, &to_eye_));
}

D3DXVECTOR3 CVEnemyShip::world_muzzle(std::size_t index) const {
    if (index >= muzzles_.size())
        return position;
    D3DXVECTOR3 turned;
    D3DXVec3TransformNormal(&turned, &muzzles_[index], &orientation_);
    return turned + position;
}

// forward_ is the axis and stays put, and steer_ is not rolled. The world matrix is not rebuilt
// here, so the roll shows after the next apply_world().
void CVEnemyShip::roll(float angle) {
    if (angle == 0)
        return;
    D3DXMATRIX rolling;
    D3DXMatrixRotationAxis(&rolling, &forward_, angle);
    D3DXVec3TransformNormal(&side_, &side_, &rolling);
    orientation_ = orientation_ * rolling;
}

void CVEnemyShip::avoid_obstacles(float range, float ray_length) {
    const CVGameObject* obstacle =
        g_fighter_list.first_near(position, range, this, [&](CVGameObject& other) {
            D3DXVECTOR4 hit;
            D3DXPLANE plane;
            float t = ray_length;
            return other.box().ray_hit(D3DXVECTOR4(position, 1), D3DXVECTOR4(forward_, 0), t, hit,
                                       plane);
        });
    if (!obstacle)
        return;
    // `away` points at the obstacle. The angles to both sides add up to pi, so the larger one
    // marks the side facing away from it: at 60 degrees from side_ the obstacle is 120 from
    // -side_, and the ship steers to -side_. An exact tie also goes to -side_.
    const D3DXVECTOR3 away = VSafeNormal(obstacle->position - position);
    const D3DXVECTOR3 minus_side = -side_;
    const float a = VClampedAcos(D3DXVec3Dot(&away, &side_));
    const float b = VClampedAcos(D3DXVec3Dot(&away, &minus_side));
    steer_ = std::fabs(a) > std::fabs(b) ? side_ : -side_;
}

// Compares angles as avoid_obstacles() does, but against the aim point. On the aim point itself
// there is no direction, both angles are pi/2 and -side_ is taken.
void CVEnemyShip::break_off(float turn_rate) {
    const D3DXVECTOR3 v = VSafeNormal(aim_point_ - position);
    const D3DXVECTOR3 minus_side = -side_;
    const float a = VClampedAcos(D3DXVec3Dot(&v, &side_));
    const float b = VClampedAcos(D3DXVec3Dot(&v, &minus_side));
    steer_ = std::fabs(a) > std::fabs(b) ? side_ : -side_;
    turn_rate_ = turn_rate;
}

// With steer_ along side_ the angles are 0 and pi, so steer_ flips to -side_; another call with
// the same side_ flips it back.
void CVEnemyShip::swerve() {
    const D3DXVECTOR3 minus_side = -side_;
    const float a = VClampedAcos(D3DXVec3Dot(&steer_, &side_));
    const float b = VClampedAcos(D3DXVec3Dot(&steer_, &minus_side));
    steer_ = std::fabs(a) > std::fabs(b) ? side_ : -side_;
}

// A shield at zero stays down; only one with something left recharges. At a rate of 0.5 and a dt
// of 0.5, 0.9 would become 1.15 and is cut to a maximum of 1.
void CVEnemyShip::regenerate_shield(float dt) {
    if (shield_ > 0)
        shield_ = std::min(shield_ + dt * shield_regeneration_, shield_max_);
}

void CVEnemyShip::scan_hits() {
    if (!general)
        return;
    // By index: a hit may turn a shot back onto "lasers", which grows the board.
    for (std::size_t i = 0; i < VLaserShots().size(); ++i) {
        // Copied, not referenced: a growing board may move its elements while on_hit() still reads
        // the shot.
        const CVLaserShot shot = VLaserShots()[i];
        const D3DXVECTOR3 direction = VSafeNormal(shot.direction);
        if (direction == D3DXVECTOR3(0, 0, 0))
            continue;
        CVRayHit hit;
        if (!VRayHitParts(*this, shot.origin, direction, shot.length, hit))
            continue;
        if (!on_hit(shot, hit.point))
            return;
    }
}

// The bubble is made active before apply_world(), which would skip a hidden one and leave it where
// it last flashed. A new hit restarts a flash that is still fading.
void CVEnemyShip::flash_bubble() {
    if (!bubble_)
        return;
    bubble_->set_active(true);
    apply_world();
    if (bubble_fade_) {
        bubble_fade_->alpha = 255;
        bubble_fade_->max_alpha = 255;
        bubble_fade_->alpha_animation = true;
        bubble_fade_->alpha_rate = kBubbleFlashFade;
    }
}

// The test precedes the update, so a bubble whose alpha reaches zero in this frame is hidden in
// the next.
Status CVEnemyShip::update_bubble(float dt) {
    if (!bubble_)
        return S_OK;
    if (bubble_->active() && (!bubble_fade_ || bubble_fade_->alpha <= 0))
        bubble_->set_active(false);
    return bubble_->update(dt);
}

void CVEnemyShip::report_radar() {
    g_commands.sendf("space_map", radar_command(), 1, "%f,%f,%f", position.x, position.y,
                     position.z);
}

void CVEnemyShip::report_display() {
    const bool in_front = InFront(position);
    const D3DXVECTOR3 screen = g_graphics.project(position);
    // A point behind the eye can also project to coordinates inside the window, so the screen test
    // alone would not do.
    const bool on_screen = in_front && OnScreen(screen);
    const float range = TargetingRange();
    if (eye_distance_ <= range && on_screen) {
        const D3DXVECTOR3 eye = VPlayerEye();
        const D3DXVECTOR3 from_eye = eye - position;
        const float distance = D3DXVec3Length(&from_eye);
        // distance / speed is the shot's flight time, and the ship is projected where it will be
        // by then if it keeps its course. Distance 200, shot speed 100 and ship speed 20 give 40
        // units along forward_.
        auto lead = [&](float speed) {
            if (!(speed > 0 && speed < kLeadSpeedLimit))
                return screen;
            return g_graphics.project(position + forward_ * (current_speed_ * distance / speed));
        };
        char info[256];
        std::snprintf(info, sizeof info, "%s,%d,%d,1", display_name().c_str(),
                      Percent(hit_points_, max_hit_points_), Percent(shield_, shield_max_));
        const D3DXVECTOR3 laser_lead = lead(LaserSpeed());
        char marker[384];
        std::snprintf(marker, sizeof marker, "%f,%f,%f,%f,%s", laser_lead.x, laser_lead.y, screen.x,
                      screen.y, info);
        g_commands.send("game_interface", "target_fighter3", marker, 1);
        const D3DXVECTOR3 view = VPlayerViewDirection();
        // Laser rays are cast along the player's view, the rocket rays below along their own
        // directions. The first hit settles it, so the message goes out once at most.
        for (const CVLaserAim& ray : VLaserAims()) {
            CVRayHit hit;
            if (VRayHitParts(*this, ray.origin, view, ray.length, hit)) {
                g_commands.send("game_interface", "target_fighter", marker, 1);
                break;
            }
        }
        const D3DXVECTOR3 rocket_lead = lead(RocketSpeed());
        char rocket_marker[128];
        std::snprintf(rocket_marker, sizeof rocket_marker, "%f,%f,%f,%f", rocket_lead.x,
                      rocket_lead.y, screen.x, screen.y);
        g_commands.send("game_interface", "target_fighter4", rocket_marker, 1);
        for (const CVRocketAim& ray : VRocketAims()) {
            const D3DXVECTOR3 direction = VSafeNormal(ray.direction);
            if (direction == D3DXVECTOR3(0, 0, 0))
                continue;
            CVRayHit hit;
            if (VRayHitParts(*this, ray.origin, direction, ray.length, hit)) {
                g_commands.send("game_interface", "target_fighter2", rocket_marker, 1);
                break;
            }
        }
        // Needs a waiting "fighter_targeting" message and a ship within a square around the
        // centre: at a width of 800, x from 300 to 500.
        const CVMailbox* targeting = g_commands.mailbox("fighter_targeting");
        if (targeting && !targeting->empty() &&
            std::fabs(screen.x - static_cast<float>(g_graphics.width()) * 0.5f) <=
                kTargetInfoReach &&
            std::fabs(screen.y - static_cast<float>(g_graphics.height()) * 0.5f) <=
                kTargetInfoReach)
            g_commands.send("game_interface", "target_info", VHandleText(*this), 1);
        return;
    }
    // Within range, a ship that gets here is off screen and sends its indicator. Beyond it, only
    // an off-screen ship whose class asks for it does, and the flag is then 1 whatever
    // indicator_flag() says.
    if (eye_distance_ > range && (on_screen || !indicated_out_of_range()))
        return;
    const int flag = eye_distance_ > range ? 1 : indicator_flag();
    g_commands.sendf("game_interface", indicator_command(), 1, "%f,%f,%d,%d", screen.x, screen.y,
                     in_front ? 1 : 0, flag);
}

// A failing shot does not keep the others from being updated; the first failure is the one
// returned.
Status CVEnemyShip::update_shots(float dt) {
    Status result = S_OK;
    auto run = [&](auto& pool) {
        for (auto& shot : pool) {
            Status status = shot->update(dt);
            if (Failed(status) && Succeeded(result))
                result = status;
        }
    };
    run(lasers_);
    run(beams_);
    run(rockets_);
    return result;
}

// The matrix is rebuilt first so that parts and bubble update at the new position. A failed model
// update skips the bubble but not the reports.
Status CVEnemyShip::update_model(float dt) {
    apply_world();
    Status status = CVGameObject::update(dt);
    if (Succeeded(status))
        status = update_bubble(dt);
    if (active()) {
        place_engine_sound();
        report_radar();
        report_display();
    }
    return status;
}

void CVEnemyShip::place_engine_sound() {
    CVSound* engine = sound("engine");
    if (!engine)
        return;
    if (current_speed_ > 0 && active()) {
        engine->set_position(position, forward_ * current_speed_);
        // Only a silent engine is started, so a running sound is not begun anew on each update.
        if (!engine->is_playing())
            engine->play(true);
    } else if (engine->is_playing()) {
        engine->stop();
    }
}

void CVEnemyShip::stop_engine_sound() {
    if (CVSound* engine = sound("engine")) {
        engine->stop();
        engine->set_taken(false);
    }
}

void CVEnemyShip::send_mission_report() const {
    // A ship with no wave set still has -1 and reports nothing.
    if (wave_index_ != -1)
        g_commands.sendf("mission", "number", 0, "%d", wave_index_);
}
