// The player's ship as a target: its models, the three timed force fields and
// the permanent field, the answers to enemy shots with their sparks, the
// bonuses and the weapon announcements. The frame order is in VSpaceCamera.cpp.
//
// Enemy shots ("enemy_lasers"): a shot is a segment; the ray runs along it
// from its start over its length. A hurting shot is held off while the
// permanent field is up (with energy left) or a timed field stops its shooter
// kind (field 0: kinds 0 and 1, field 1: kind 2, field 2: every kind): a beam's
// ray is then moved to start 4.5 units short of the origin, 6 units long, and a
// hit of the ship's hull is answered with "reverse_fire<k>" (permanent field:
// the shot turns back, "field.wav" loops where it hit until the field goes
// down) or "cease_fire<k>" at 0.65 x the hit point. Otherwise a hit shakes the ship, and a hurting
// shot more than 0.1 s after the last damaging hit flashes the cockpit shield, damages a gun (1 in
// 100) or costs life ("enemy_hit" with its damage), is answered with "cease_fire<k>" and throws
// sparks. Shake probes of explosions and debris only shake the ship.
#include "Halcyra/world/VSpaceCamera.h"

#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/kit/VRayTest.h"
#include "Halcyra/kit/VShotBoard.h"
#include "Halcyra/world/VRadar.h"

#include "Velox/audio/VAudio.h"
#include "Velox/audio/VSound.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/scene/VLoader.h"
#include "Velox/scene/VParticles.h"

#include <cstdio>

namespace {

constexpr const char* kFieldFiles[3] = {"forcefield.adf", "forcefield2.adf", "forcefield3.adf"};
constexpr const char* kFieldSounds[3] = {"fighter_pole.wav", "destroyer_pole.wav",
                                         "flagship_pole.wav"};
constexpr float kFieldScale = 1.0f;
constexpr float kPermanentScale = 14.0f;
constexpr float kFieldFade = 100.0f;
constexpr float kPermanentFade = 300.0f;
constexpr float kShieldFlashFade = 255.0f;
constexpr float kCockpitShieldFade = 100.0f;
constexpr int kSparkCount = 10;
constexpr float kSparkSpread = 1.8f;
constexpr float kShieldedBeamStart = 4.5f;
constexpr float kShieldedBeamLength = 6.0f;
constexpr float kReplyPoint = 0.65f;

// The fading material of a model's part "shield" (one is made when the part
// has none), or null when there is no such part.
CVMovingTexEffect* ShieldMaterial(CVGameObject& model) {
    CVDrawable* part = VFindDrawable(model, "shield");
    if (!part)
        return nullptr;
    auto* material = dynamic_cast<CVMovingTexEffect*>(part->material());
    if (!material) {
        part->set_vertex_effect(std::make_unique<CVMovingTexEffect>(0.0f, 0.0f));
        material = static_cast<CVMovingTexEffect*>(part->material());
    }
    return material;
}

void SetFade(CVMovingTexEffect* material, float alpha, float rate) {
    if (!material)
        return;
    material->alpha_animation = true;
    material->alpha = alpha;
    material->max_alpha = 255;
    material->alpha_rate = rate;
}

// A frame model: the descriptor with its part "shield" replaced by the part
// "shield" of another descriptor, drawn in the cockpit layer.
Status LoadFrame(const char* file, const char* shield_file, std::unique_ptr<CVGameObject>& out) {
    std::unique_ptr<CVGameObject> loaded;
    Status status = LoadObject(file, loaded);
    if (Failed(status))
        return status;
    auto frame = std::make_unique<CVGameObject>(loaded->name());
    for (const CVComponent* part : loaded->components())
        if (part->name() != "shield" &&
            Failed(status = frame->add_component(part->clone(), part->name())))
            return status;
    status = VAddComponentFromFile(*frame, shield_file, "shield", "shield");
    if (Failed(status)) {
        VTrace("%s: no part shield\n", shield_file);
        return status;
    }
    VSetModelLayer(*frame, VLayer::Cockpit);
    out = std::move(frame);
    return S_OK;
}

Status LoadModel(const char* file, std::unique_ptr<CVGameObject>& out) {
    Status status = LoadObject(file, out);
    return Failed(status) || !out ? (Failed(status) ? status : E_FAIL) : S_OK;
}

} // namespace

Status CVSpaceCamera::load_game_models() {
    Status status = LoadModel("player.a3d", ship_);
    if (Succeeded(status))
        status = LoadFrame("hud.adf", "hud_sh.adf", cockpit_);
    if (Succeeded(status))
        status = LoadFrame("hud2.adf", "hud2_sh.adf", chase_);
    if (Succeeded(status)) {
        radar_ = std::make_unique<CVRadar>();
        status = radar_->load();
    }
    for (int k = 0; k < 3 && Succeeded(status); ++k)
        status = LoadModel(kFieldFiles[k], fields_[static_cast<std::size_t>(k)].model);
    if (Succeeded(status))
        status = LoadModel("force.adf", permanent_.model);
    if (Failed(status))
        return status;
    if (g_settings.sparks) {
        std::unique_ptr<CVGameObject> model;
        if (Failed(status = LoadModel("iskry2.adf", model)))
            return status;
        for (int i = 0; i < kSparkCount; ++i) {
            Spark spark;
            spark.object = model->clone();
            spark.emitter =
                dynamic_cast<CVParticleEmitter*>(VFindDrawable(*spark.object, "particles"));
            if (!spark.emitter) {
                VTrace("iskry2.adf: no emitter particles\n");
                return E_FAIL;
            }
            spark.emitter->set_radius(kSparkSpread);
            spark.emitter->stop(); // idle until a hit
            sparks_.push_back(std::move(spark));
        }
    }

    cockpit_shield_ = ShieldMaterial(*cockpit_);
    chase_shield_ = ShieldMaterial(*chase_);
    SetFade(cockpit_shield_, 0, -kCockpitShieldFade);
    SetFade(chase_shield_, 0, -kCockpitShieldFade);
    for (int k = 0; k < 3; ++k) {
        Field& field = fields_[static_cast<std::size_t>(k)];
        field.shield = ShieldMaterial(*field.model);
        SetFade(field.shield, 0, -kFieldFade);
        field.model->set_active(false);
        field.loop = g_audio.get_sound(kFieldSounds[k], 0, true);
    }
    permanent_.shield = ShieldMaterial(*permanent_.model);
    SetFade(permanent_.shield, 0, -kPermanentFade);
    permanent_.loop = g_audio.get_sound("permfield.wav", 0, true);
    field_hit_sound_ = g_audio.get_sound("field.wav", 1, true);
    turn(0, 0); // places the ship model
    return S_OK;
}

float CVSpaceCamera::field_share(int k) const {
    return (kFieldTime - fields_[static_cast<std::size_t>(k)].elapsed) * 0.05f;
}

void CVSpaceCamera::update_fields(float dt) {
    for (int k = 0; k < 3; ++k) {
        Field& field = fields_[static_cast<std::size_t>(k)];
        if (!field.on)
            continue;
        field.elapsed += dt;
        char command[8];
        std::snprintf(command, sizeof command, "field%d", k);
        g_commands.sendf("game_interface", command, 1, "%f", field_share(k));
        if (field.elapsed > kFieldTime) {
            field.on = false;
            SetFade(field.shield, field.shield ? field.shield->alpha : 0, -kFieldFade);
            if (field.loop)
                field.loop->stop();
        }
    }
}

void CVSpaceCamera::switch_field_on(int k) {
    Field& field = fields_[static_cast<std::size_t>(k)];
    if (!field.on && field.model) {
        field.on = true;
        field.model->set_active(true);
        SetFade(field.shield, 0, kFieldFade);
        if (field.loop) {
            field.loop->rewind();
            field.loop->play(true);
        }
    }
    // Only one field at a time: the others end in the next frame's first step.
    for (int other = 0; other < 3; ++other)
        fields_[static_cast<std::size_t>(other)].elapsed = other == k ? 0 : kFieldTime;
}

void CVSpaceCamera::switch_permanent_field(bool on) {
    permanent_on_ = on;
    const float alpha = permanent_.shield ? permanent_.shield->alpha : 0;
    SetFade(permanent_.shield, alpha, on ? kPermanentFade : -kPermanentFade);
    if (!permanent_.loop)
        return;
    if (on) {
        permanent_.loop->rewind();
        permanent_.loop->play(true);
    } else {
        permanent_.loop->stop();
        if (field_hit_sound_ && field_hit_sound_->is_playing())
            field_hit_sound_->stop();
    }
}

void CVSpaceCamera::sound_turned_back(const D3DXVECTOR3& point) {
    if (!field_hit_sound_)
        return;
    g_audio.set_sound_position(field_hit_sound_, point, D3DXVECTOR3());
    if (!field_hit_sound_->is_playing()) {
        field_hit_sound_->rewind();
        field_hit_sound_->play(true);
    }
}

void CVSpaceCamera::read_bonuses_and_keys() {
    if (const CVMailbox* box = g_commands.mailbox("bonus_active")) {
        for (const CVCommand& message : *box) {
            int k = 0;
            if (message.command == "repair") {
                if (weapons_)
                    weapons_->repair_guns();
            } else if (message.command == "forceup") {
                energy_ = full_energy();
            } else if (message.command == "field") {
                if (VParseIntInRange(message.arguments, 0, 2, k))
                    switch_field_on(k);
                else
                    VTraceBadValue("force field", message.arguments);
            }
        }
    }
    if (!g_settings.game_active || g_time_scale == 0)
        return;
    if (const CVMailbox* box = g_commands.mailbox("keyboard"))
        for (const CVCommand& message : *box)
            if (message.command == "shields" && message.arguments == "1")
                switch_permanent_field(!permanent_on_);
}

void CVSpaceCamera::hide_faded_shields() {
    // A shield film whose fade has gone out (alpha 0, not rising) adds nothing
    // to the picture, yet the canopy's film and the permanent field cover the
    // whole screen: drawing them cost two full-screen layers a frame. Each is
    // hidden until its next flash or fade-in (hidden parts are also left out
    // of ray tests, as the lens-flare test of the canopy).
    auto show_while_lit = [](CVGameObject* model) {
        CVDrawable* part = model ? VFindDrawable(*model, "shield") : nullptr;
        const auto* material =
            part ? dynamic_cast<const CVMovingTexEffect*>(part->material()) : nullptr;
        if (material && material->alpha_animation)
            part->visible = material->alpha > 0 || material->alpha_rate > 0;
    };
    show_while_lit(cockpit_.get());
    show_while_lit(chase_.get());
    for (Field* field : {&fields_[0], &fields_[1], &fields_[2], &permanent_})
        show_while_lit(field->model.get());
}

void CVSpaceCamera::draw_fields(float dt) {
    D3DXMATRIX quarter;
    D3DXMatrixRotationY(&quarter, D3DX_PI / 2);
    const D3DXMATRIX turned = quarter * view_.orientation;
    for (Field* field : {&fields_[0], &fields_[1], &fields_[2], &permanent_}) {
        if (!field->model)
            continue;
        const float s = field == &permanent_ ? kPermanentScale : kFieldScale;
        D3DXMATRIX scaling;
        D3DXMatrixScaling(&scaling, s, s, s);
        field->model->set_world_matrix(scaling * turned);
        Status status = field->model->update(dt);
        if (Failed(status))
            VELOX_TRACE_ERROR(status);
    }
    for (Spark& spark : sparks_) {
        Status status = spark.object->update(dt);
        if (Failed(status))
            VELOX_TRACE_ERROR(status);
    }
}

void CVSpaceCamera::drain_permanent_field(float dt) {
    if (permanent_on_) {
        energy_ -= dt;
        if (energy_ <= 0) {
            energy_ = 0;
            switch_permanent_field(false);
        }
    }
    const float full = full_energy();
    g_commands.sendf("game_interface", "permanent_field", 1, "%f",
                     full > 0 ? energy_ / full : 0.0f);
}

void CVSpaceCamera::flash_shields() {
    SetFade(cockpit_shield_, 255, -kShieldFlashFade);
    SetFade(chase_shield_, 255, -kShieldFlashFade);
}

void CVSpaceCamera::announce_weapons() const {
    if (!weapons_)
        return;
    static constexpr const char* kLevels[5] = {"2", "1", "5", "3", "4"};
    const int laser = weapons_->laser_kind();
    const int rocket = weapons_->rocket_kind();
    if (laser >= 0 && laser <= 9)
        g_commands.send("weapon_upgrade", laser < 5 ? "laser1" : "laser2", kLevels[laser % 5], 1);
    if (rocket >= 0 && rocket <= 4)
        g_commands.send("weapon_upgrade", "rocket1", kLevels[rocket], 1);
    else if (rocket == 5 || rocket == 6)
        g_commands.send("weapon_upgrade", "rocket2", rocket == 5 ? "1" : "2", 1);
}

bool CVSpaceCamera::field_stops(int shooter_kind) const {
    return (fields_[0].on && (shooter_kind == VSHOOTER_BEAM || shooter_kind == VSHOOTER_LASER)) ||
           (fields_[1].on && shooter_kind == VSHOOTER_ROCKET) || fields_[2].on;
}

void CVSpaceCamera::handle_enemy_shots() {
    if (!ship_)
        return;
    // By index, as a walk of the bus: a shot sent during the walk is seen by it.
    for (std::size_t i = 0; i < VEnemyShots().size(); ++i) {
        const CVEnemyShot shot = VEnemyShots()[i];
        handle_enemy_shot(shot);
    }
}

void CVSpaceCamera::handle_enemy_shot(const CVEnemyShot& shot) {
    const D3DXVECTOR4 segment(shot.end - shot.start, 1);
    float length = D3DXVec4Length(&segment);
    const D3DXVECTOR3 direction = segment.xyz() / length;
    D3DXVECTOR3 start = shot.start;
    CVRayHit hit;
    const bool shielded = shot.hurts && ((permanent_on_ && energy_ > 0) || field_stops(shot.kind));
    if (shielded) {
        if (shot.kind == VSHOOTER_BEAM) {
            const D3DXVECTOR4 from(shot.start, 1);
            start += direction * (D3DXVec4Length(&from) - kShieldedBeamStart);
            length = kShieldedBeamLength;
        }
        if (!VRayHitMesh(*ship_, start, direction, length, hit))
            return;
        time_since_hit_ = 0;
        if (permanent_on_) {
            VSendShotStop(shot, true, hit.point);
            sound_turned_back(hit.point);
        } else {
            VSendShotStop(shot, false, hit.point * kReplyPoint);
        }
        return;
    }
    if (!VRayHitMesh(*ship_, start, direction, length, hit))
        return;
    start_hit_shake(VRand() % 2 ? side() : view_.up);
    if (!shot.hurts || time_since_hit_ <= kHitGate)
        return;
    time_since_hit_ = 0;
    flash_shields();
    if (VRand() % 100 == 3) {
        if (weapons_)
            weapons_->damage_gun();
    } else {
        g_commands.sendf("game_interface", "enemy_hit", 1, "%f", shot.damage);
    }
    VSendShotStop(shot, false, hit.point * kReplyPoint);
    emit_sparks(hit.point * kReplyPoint, direction);
}

void CVSpaceCamera::emit_sparks(const D3DXVECTOR3& point, const D3DXVECTOR3& direction) {
    for (Spark& spark : sparks_) {
        if (spark.emitter->is_emitting())
            continue;
        D3DXVECTOR3 normal;
        D3DXVec3Normalize(&normal, &point);
        const D3DXVECTOR3 mirrored = direction - normal * (2 * D3DXVec3Dot(&direction, &normal));
        D3DXMATRIX at;
        D3DXMatrixTranslation(&at, point.x, point.y, point.z);
        spark.object->set_world_matrix(at);
        // A still step takes the emitter to its new place, so the burst starts
        // there rather than along the way from its last one.
        spark.emitter->advance(0);
        spark.emitter->set_emit_direction(mirrored * 1.5f);
        spark.emitter->set_emit_count(VRand() % 3 * 20 + 20);
        return;
    }
}
