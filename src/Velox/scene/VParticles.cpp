/*
 * Simulates particles and builds the quads for emitters, sprites and autosprites on the CPU, with
 * vertex positions already in world space. An emitter keeps its parsed parameters untouched and
 * works on a clamped copy; each advance() emits, moves and removes particles, then rebuilds the
 * box and the geometry. Sprites and autosprites keep fixed indices and texture coordinates and
 * recompute only four positions when placed. All three read the current camera from VViewState(),
 * so the view has to be up to date before they are advanced. Matrices follow the row-vector
 * convention, so the leftmost factor of a product applies first.
 */
#include "Velox/scene/VParticles.h"

#include "Velox/core/VNumber.h"
#include "Velox/core/VRandom.h"
#include "Velox/scene/VRenderQueue.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

/*
 * Emitter parameter block of a "particles" object descriptor section.
 *
 * One "key=value" per line, keys lower case; every key is optional:
 *   position, velocity, emitdir, wind, gravity   three floats "x,y,z" (default 0,0,0)
 *   scale 1.0, timetolive 1.0, scalespeed 0, radius 0, mindist 0   floats
 *   persecond 1, coneangle 0, frames 1, types 1, color -1, emitcount -1,
 *   particlestoemit 50, tail 0   ints
 *   sparks 0   int, nonzero = streaks
 * Floats are read as C atof reads them and ints as atoi (leading number, the rest
 * ignored; no number = 0), without overflow or NaN (VNumber.h). A vector keeps 0
 * for every missing field; fields past the third are ignored.
 */

namespace {

constexpr float kDegrees = 0.017453292f;

// Cuts one field per comma, so "1,2" gives (1, 2, 0): after the last comma the remaining text is
// read and the loop stops.
D3DXVECTOR3 ReadVector(std::string_view text) {
    float fields[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        std::size_t comma = text.find(',');
        fields[i] = VReadFloat(text.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return {fields[0], fields[1], fields[2]};
}

D3DXVECTOR3 Row(const D3DXMATRIX& m, int r) {
    return {m.m[r][0], m.m[r][1], m.m[r][2]};
}

// Row vector times matrix: the translation sits in row 3 and there is no division by w, so this
// suits affine matrices only.
D3DXVECTOR3 TransformPoint(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// Replaces the tint's top byte and keeps its colour. The alpha is truncated, so 0.5 becomes 127.
// It goes through a signed int because converting a negative float straight to unsigned is
// undefined.
std::uint32_t WithAlpha(std::uint32_t tint, float alpha01) {
    auto alpha = static_cast<std::uint32_t>(static_cast<int>(alpha01 * 255.0f)) & 0xFFu;
    return (alpha << 24) | (tint & 0x00FFFFFFu);
}

// Float to int with truncation, clamped so that out-of-range values (a huge or
// broken frame time) cannot overflow.
int TruncClamped(double value, int limit) {
    // Written as a negated test so that NaN, which fails every comparison, also ends up as 0
    // instead of reaching the cast.
    if (!(value > 0))
        return 0;
    return value >= limit ? limit : static_cast<int>(value);
}

// Upper bounds against broken data: a frame time of hours or an absurd rate
// would otherwise ask for millions of records at once. The game's effects stay
// far below both.
constexpr int kMaxPerFrame = 1 << 16;
// kMaxPerFrame limits the loops in advance(); this one is checked in emit_at() and limits the
// particles alive together.
constexpr int kMaxLive = 1 << 17;

} // namespace

// The buffers only grow, so their size says nothing about what is in use; the two counts do. Old
// contents stay in place, so the caller must overwrite everything it reserved, and must take
// data() pointers after this call because a resize may move the storage.
void CVDynamicGeometry::reserve_geometry(std::size_t vertex_count, std::size_t index_count) {
    if (vertices_.size() < vertex_count)
        vertices_.resize(vertex_count);
    if (indices_.size() < index_count)
        indices_.resize(index_count);
    vertex_count_ = vertex_count;
    index_count_ = index_count;
}

// Looks the key up in tables of member pointers, so a new plain parameter needs only a table row.
// Returns false for an unknown key only; a known key with an unusable value still returns true.
// Values are stored as read, and init_state() brings them into range later.
bool CVEmitterParams::set(std::string_view key, std::string_view value) {
    struct VectorKey {
        std::string_view key;
        D3DXVECTOR3 CVEmitterParams::*field;
    };
    static constexpr VectorKey kVectors[] = {
        {"position", &CVEmitterParams::position}, {"velocity", &CVEmitterParams::velocity},
        {"emitdir", &CVEmitterParams::emitdir},   {"wind", &CVEmitterParams::wind},
        {"gravity", &CVEmitterParams::gravity},
    };
    struct FloatKey {
        std::string_view key;
        float CVEmitterParams::*field;
    };
    static constexpr FloatKey kFloats[] = {
        {"scale", &CVEmitterParams::scale},
        {"timetolive", &CVEmitterParams::timetolive},
        {"scalespeed", &CVEmitterParams::scalespeed},
        {"radius", &CVEmitterParams::radius},
    };
    struct IntKey {
        std::string_view key;
        int CVEmitterParams::*field;
    };
    static constexpr IntKey kInts[] = {
        {"persecond", &CVEmitterParams::persecond},
        {"coneangle", &CVEmitterParams::coneangle},
        {"frames", &CVEmitterParams::frames},
        {"types", &CVEmitterParams::types},
        {"color", &CVEmitterParams::color},
        {"emitcount", &CVEmitterParams::emitcount},
        {"particlestoemit", &CVEmitterParams::particlestoemit},
        {"tail", &CVEmitterParams::tail},
    };
    for (const VectorKey& k : kVectors)
        if (k.key == key) {
            this->*k.field = ReadVector(value);
            return true;
        }
    for (const FloatKey& k : kFloats)
        if (k.key == key) {
            this->*k.field = VReadFloat(value);
            return true;
        }
    for (const IntKey& k : kInts)
        if (k.key == key) {
            this->*k.field = VReadInt(value);
            return true;
        }
    if (key == "sparks") {
        sparks = VReadInt(value) != 0;
        return true;
    }
    if (key == "mindist") {
        float distance = VReadFloat(value);
        // A zero, negative or NaN distance leaves the earlier value in place, unlike the other
        // keys, which overwrite it.
        if (distance > 0)
            mindist = distance;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Particle emitter

CVParticleEmitter::CVParticleEmitter(std::string name, const CVEmitterParams& params)
    : initial_(params) {
    name_ = std::move(name);
    translucent = true; // particles fade by alpha; a descriptor "type" may override
    init_state();
}

// A copy starts afresh: it takes the original's initial parameters and drag, but not its live
// particles or later changes to direction and emit count. The base copy brings the geometry
// buffers along, so they are emptied here.
CVParticleEmitter::CVParticleEmitter(const CVParticleEmitter& other)
    : CVDynamicGeometry(other), initial_(other.initial_), drag_on_(other.drag_on_),
      drag_(other.drag_) {
    vertices_.clear();
    indices_.clear();
    clear_geometry();
    init_state();
}

// Derives the working state from initial_, which stays unclamped so that copies can start from the
// same values.
void CVParticleEmitter::init_state() {
    params_ = initial_;
    // emit_at() takes a remainder by coneangle / 2, so an angle of 1 would divide by zero; 2 is
    // the smallest value that works.
    params_.coneangle = std::max(params_.coneangle, 2);
    // frames and types are divisors for the texture cells, and types is also a remainder divisor,
    // so neither may be 0.
    params_.frames = std::max(params_.frames, 1);
    params_.types = std::max(params_.types, 1);
    // A negative tail would wrap to a huge copy count when build_geometry() converts it to size_t.
    params_.tail = std::max(params_.tail, 0);
    if (!(params_.mindist > 0))
        params_.mindist = 0;
    offset_ = params_.position;
    previous_point_ = params_.position;
    set_emit_count(params_.emitcount);

    // Size of one texture cell: 4 frames and 2 types give 0.25 by 0.5. The corner coordinates
    // below cover the first cell, and build_geometry() adds each particle's own cell offset.
    const float f = 1.0f / static_cast<float>(params_.frames);
    const float t = 1.0f / static_cast<float>(params_.types);
    static constexpr D3DXVECTOR3 kCorners[4] = {{-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}};
    const D3DXVECTOR2 quad_uv[4] = {{0, t}, {f, t}, {f, 0}, {0, 0}};
    const D3DXVECTOR2 streak_uv[4] = {{0, 0}, {f, 0}, {f, t}, {0, t}};
    static constexpr std::uint32_t kQuadOrder[6] = {0, 2, 1, 0, 3, 2};
    static constexpr std::uint32_t kStreakOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 4; ++i) {
        template_[i].position = kCorners[i];
        template_[i].normal = {1, 1, 1};
        template_[i].uv1 = params_.sparks ? streak_uv[i] : quad_uv[i];
    }
    // Quads and streaks list their corners in different orders, so each needs its matching index
    // order as well as its own texture coordinates.
    std::copy_n(params_.sparks ? kStreakOrder : kQuadOrder, 6, index_order_);
    set_emit_direction(params_.emitdir);
}

CVParticleEmitter::~CVParticleEmitter() = default;

std::unique_ptr<CVComponent> CVParticleEmitter::clone() const {
    return std::unique_ptr<CVComponent>(new CVParticleEmitter(*this));
}

// Stores the frame for the next emission point only. Live particles hold world positions, so they
// do not follow when the parent moves.
void CVParticleEmitter::set_parent_matrix(const D3DXMATRIX& parent) {
    frame_ = local_ * parent;
}

// Finds the rotation that turns +z onto the direction, about the axis z x n: (1, 0, 0) gives the
// axis (0, 1, 0) and 90 degrees. The length of the direction is kept in params_, since emit_at()
// uses it as the speed.
void CVParticleEmitter::set_emit_direction(const D3DXVECTOR3& direction) {
    params_.emitdir = direction;
    D3DXVECTOR3 n = VNormalized(direction);
    D3DXVECTOR3 axis(-n.y, n.x, 0);
    // Rounding can push n.z slightly past 1, where acos would return NaN.
    float angle = std::acos(std::clamp(n.z, -1.0f, 1.0f));
    D3DXMatrixRotationAxis(&emission_rotation_, &axis, angle);
}

// Only -1 means unlimited. Zero or another negative count emits nothing, and emission by distance
// runs only when unlimited.
void CVParticleEmitter::set_emit_count(int n) {
    remaining_ = n;
    unlimited_ = n == -1;
}

// Ends emission only: particles already alive go on moving and ageing in advance() until their
// time is up.
void CVParticleEmitter::stop() {
    unlimited_ = false;
    remaining_ = 0;
}

// Leaves the emitter empty and silent at the origin of its frame, without going back to initial_.
// Direction, velocity and wind are zeroed too, so a caller has to set an emit count, and a
// direction if particles need speed, before it is of use again.
void CVParticleEmitter::restart() {
    particles_.clear();
    offset_ = {};
    params_.velocity = {};
    params_.wind = {};
    set_emit_direction({});
    previous_point_ = {};
    last_distance_point_ = {};
    time_carry_ = 0;
    remaining_ = 0;
    unlimited_ = false;
    clear_geometry();
}

// Launches one particle from a world-space point, in a cone around the emission direction. The
// tilt is a whole number of degrees below half the cone angle, so 30 gives 0 to 14. Only
// emission_rotation_ is applied, not frame_, so the direction does not turn with the parent. At
// the live limit the particle is dropped, though advance() still counts it against remaining_.
void CVParticleEmitter::emit_at(const D3DXVECTOR3& point) {
    if (live_count() >= kMaxLive)
        return;
    const float theta = static_cast<float>(VRand() % (params_.coneangle / 2)) * kDegrees;
    const float phi = static_cast<float>(VRand() % 3600) * 0.1f * kDegrees;
    const float speed = VLength(params_.emitdir);
    const float sin_theta = std::sin(theta);
    D3DXVECTOR3 cone(std::cos(phi) * sin_theta * speed, std::sin(phi) * sin_theta * speed,
                     std::cos(theta) * speed);
    D3DXVECTOR3 v;
    D3DXVec3TransformNormal(&v, &cone, &emission_rotation_);
    const float r = static_cast<float>(VRand()) * (1.0f / 32767.0f);

    Particle* p = &particles_.emplace_back();
    p->position = point + VNormalized(v) * (r * params_.radius);
    p->velocity = v + params_.velocity;
    p->age = 0;
    p->life = 1;
    p->type = VRand() % params_.types;
    p->size = params_.scale;
    p->spin_phase = VRandUnit();
    p->spin_sign = (VRand() % 2 == 0) ? -1.0f : 1.0f;
}

// New particles are emitted first, so they are moved and aged in the same call. Geometry comes
// last because it needs the surviving particles with their new positions and life.
void CVParticleEmitter::advance(float dt) {
    // 1. How many particles are due by time; the fraction is dropped once one is.
    const int count =
        TruncClamped((static_cast<double>(dt) + time_carry_) * params_.persecond, kMaxPerFrame);
    // Example: at 50 per second and frames of 0.016 s, the first gives 0.8, so nothing is due and
    // the time is carried; the second gives 1.6, so one is emitted and the carry returns to 0.
    time_carry_ = count >= 1 ? 0.0f : dt + time_carry_;

    // 2. The drifting emission point in world space.
    offset_ += params_.velocity * dt;
    const D3DXVECTOR3 w = TransformPoint(offset_, frame_);

    if (params_.mindist == 0) {
        // 3-4. By time, spread along the path of this frame.
        if (count >= 1) {
            const D3DXVECTOR3 moved = w - previous_point_;
            const D3DXVECTOR3 step = VNormalized(moved) * (VLength(moved) / count);
            for (int j = 0; j < count && (unlimited_ || remaining_ > 0); ++j) {
                emit_at(w + step * static_cast<float>(j));
                // An unlimited emitter counts down as well, from -1 away from zero; the guard
                // stops the counter from overflowing. build_geometry() relies on it being nonzero
                // while emission goes on.
                if (remaining_ > INT_MIN)
                    --remaining_;
            }
        }
    } else if (unlimited_) {
        // 5. By distance travelled.
        bool emitted = false;
        // A zero vector marks that no point has been recorded yet; the first emission then places
        // a single particle at the current point.
        if (last_distance_point_ == D3DXVECTOR3()) {
            emit_at(w);
            emitted = true;
        } else {
            const D3DXVECTOR3 moved = w - last_distance_point_;
            // With mindist 2 and 5 units travelled, n is 2: particles appear 0 and 2 units along
            // from the last point, and the remaining distance is not carried over.
            const int n = TruncClamped(VLength(moved) / params_.mindist, kMaxPerFrame);
            const D3DXVECTOR3 dir = VNormalized(moved);
            for (int j = 0; j < n; ++j)
                emit_at(last_distance_point_ + dir * (static_cast<float>(j) * params_.mindist));
            emitted = n > 0;
        }
        // The reference point stays put while nothing is emitted, so that short moves add up until
        // they reach mindist.
        if (emitted)
            last_distance_point_ = w;
    }

    // 7. Move and age; a particle lives one frame past its time to live.
    D3DXVECTOR3 lo = w, hi = w;
    // Half a step of gravity added to the old velocity gives the exact v*dt + g*dt*dt/2 for
    // constant gravity. Wind shifts positions only and is not added to the velocity, so it does
    // not accelerate particles.
    const D3DXVECTOR3 drift = params_.wind + params_.gravity * (0.5f * dt);
    const D3DXVECTOR3 gravity_step = params_.gravity * dt;
    dying_.assign(particles_.size(), false);
    bool any_dying = false;
    for (std::size_t i = particles_.size(); i-- > 0;) {
        Particle* p = &particles_[i];
        p->position += (p->velocity + drift) * dt;
        D3DXVECTOR3 k;
        if (drag_on_) {
            // Drag is a change of velocity against the motion, with size drag_ * dt whatever the
            // speed. Like gravity, it moves the position by half a step.
            k = VNormalized(p->velocity) * (-dt * drag_);
            p->position += k * (0.5f * dt);
        }
        lo = {std::min(lo.x, p->position.x), std::min(lo.y, p->position.y),
              std::min(lo.z, p->position.z)};
        hi = {std::max(hi.x, p->position.x), std::max(hi.y, p->position.y),
              std::max(hi.z, p->position.z)};
        p->velocity += gravity_step;
        if (drag_on_)
            p->velocity += k;
        const float before = p->age;
        p->age += dt;
        // Tests the age before this step: with a time to live of 1 and steps of 0.4, the ages seen
        // are 0, 0.4, 0.8 and 1.2, and the fourth step removes the particle. A time to live of 0
        // ends here too, so the division below is not reached with a zero divisor.
        if (before >= params_.timetolive) {
            dying_[i] = true;
            any_dying = true;
            continue;
        }
        p->life = 1.0f - before / params_.timetolive;
    }
    if (any_dying) {
        // Closes the gaps in one pass and keeps the survivors in order of emission, which the
        // drawing order in build_geometry() depends on.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < particles_.size(); ++i)
            if (!dying_[i])
                particles_[kept++] = particles_[i];
        particles_.resize(kept);
    }

    // 8. The box of this frame's particles, in world space.
    box_.set((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    if (owner_)
        owner_->rebuild_box();

    // 9. Geometry.
    build_geometry(dt);
    previous_point_ = w;
}

// Writes one quad per particle plus one per tail copy: 10 particles with a tail of 3 take 160
// vertices and 240 indices. It also adds growth to each particle's stored size, so it must run
// once per advance(); an extra call would enlarge them again.
void CVParticleEmitter::build_geometry(float dt) {
    if (particles_.empty()) {
        clear_geometry();
        return;
    }
    const std::size_t copies = static_cast<std::size_t>(params_.tail) + 1;
    reserve_geometry(particles_.size() * copies * 4, particles_.size() * copies * 6);

    const CVViewState& view = VViewState();
    const D3DXMATRIX& billboard = view.billboard;
    const D3DXVECTOR3 eye = view.eye;
    const D3DXVECTOR3 right = Row(billboard, 0);
    const D3DXVECTOR3 up = Row(billboard, 1);
    const D3DXVECTOR3 owner_position = owner_ ? owner_->position : D3DXVECTOR3();
    const std::uint32_t tint = view.particle_tint;
    const float frames = static_cast<float>(params_.frames);
    const float cell_span = 10.0f / frames;
    const float inv_types = 1.0f / static_cast<float>(params_.types);
    const float scale = params_.scale;
    const bool sparks = params_.sparks;
    // Growth ends when a limited emitter has used up its count, or after stop(). Quads also need
    // time to have passed.
    const bool growing = remaining_ != 0 && (sparks || dt != 0);
    // For quads the factor dt * 30 makes scalespeed a rate per frame at 30 frames a second; for
    // streaks it applies per call, whatever the frame time.
    const float growth = sparks ? params_.scalespeed : params_.scalespeed * dt * 30.0f;
    const int tail = params_.tail;

    CVVertex* v = vertices_.data();
    std::uint32_t* idx = indices_.data();
    std::uint32_t base = 0;
    auto emit_indices = [&]() {
        for (int i = 0; i < 6; ++i)
            *idx++ = base + index_order_[i];
        base += 4;
    };

    // Goes from the newest particle to the oldest, so older ones come later in the index buffer.
    for (auto it = particles_.rbegin(); it != particles_.rend(); ++it) {
        Particle* p = &*it;
        const float g = growing ? p->age * growth : 0.0f;
        p->size += g;
        const float size = p->size;
        const std::uint32_t colour = WithAlpha(tint, p->life);
        // Age is cut into tenths and then mapped to a cell: with 4 frames, life 0.35 gives tenth
        // 6, and 6 / 2.5 gives cell 2. Life is above 0 here, so the tenth is at most 9 and the
        // cell stays below the frame count.
        const int cell = static_cast<int>(
            static_cast<float>(static_cast<int>((1.0f - p->life) * 10.0f)) / cell_span);
        const D3DXVECTOR2 offset(static_cast<float>(cell) / frames,
                                 static_cast<float>(p->type) * inv_types);

        if (!sparks) {
            // Corners of the template (+-1, +-1) turned by the spin in the camera plane.
            const float angle = (p->age + p->spin_phase) * p->spin_sign;
            const float c = std::cos(angle), s = std::sin(angle);
            const D3DXVECTOR3 ax = (right * c + up * s) * size;
            const D3DXVECTOR3 ay = (up * c - right * s) * size;
            for (int i = 0; i < 4; ++i) {
                const CVVertex& t = template_[i];
                v->position = p->position + ax * t.position.x + ay * t.position.y;
                v->normal = t.normal;
                v->diffuse = colour;
                v->specular = 0xFFFFFFFFu;
                v->uv1 = t.uv1 + offset;
                v->uv2 = {};
                ++v;
            }
        } else {
            const D3DXVECTOR3& a = p->position;
            // The streak reaches ahead of the particle by six times velocity times scale: speed 2
            // at scale 0.5 gives a length of 6.
            const D3DXVECTOR3 e = a + p->velocity * (scale * 6.0f);
            // Perpendicular to both the streak and the line from the eye, so the flat strip shows
            // its width to the camera.
            const D3DXVECTOR3 n = VNormalized(VCross(e - eye, a - e)) * scale;
            const D3DXVECTOR3 corners[4] = {e - n, e + n, a + n, a - n};
            for (int i = 0; i < 4; ++i) {
                v->position = corners[i];
                v->normal = template_[i].normal;
                v->diffuse = colour;
                v->specular = 0xFFFFFFFFu;
                v->uv1 = template_[i].uv1 + offset;
                v->uv2 = {};
                ++v;
            }
        }
        emit_indices();

        if (tail > 0) {
            // Points from the owner to the particle; the copies are set back along it, towards the
            // owner's position rather than along the path flown.
            const D3DXVECTOR3 d = VNormalized(p->position - owner_position);
            const float spacing = scale + g;
            const D3DXVECTOR3 ax = right * size;
            const D3DXVECTOR3 ay = up * size;
            for (int t = 1; t <= tail; ++t) {
                const D3DXVECTOR3 centre = p->position - d * (static_cast<float>(t) * spacing);
                // Dividing by tail + 1 keeps the last copy visible: a tail of 3 fades to 0.75, 0.5
                // and 0.25, each multiplied by the particle's life.
                const float fade = 1.0f - static_cast<float>(t) / static_cast<float>(tail + 1);
                const std::uint32_t tail_colour = WithAlpha(tint, fade * p->life);
                for (int i = 0; i < 4; ++i) {
                    const CVVertex& tp = template_[i];
                    v->position = centre + ax * tp.position.x + ay * tp.position.y;
                    v->normal = tp.normal;
                    v->diffuse = tail_colour;
                    v->specular = 0xFFFFFFFFu;
                    v->uv1 = tp.uv1 + offset;
                    v->uv2 = {};
                    ++v;
                }
                emit_indices();
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Sprite

namespace {

// The fixed roll is a half turn, which the sprite's texture coordinates count on: corner 0, at the
// lower left with u = 1 and v = 0, ends up at the upper right. A random roll falls between 0 and
// 3.13 radians.
D3DXMATRIX SpriteRoll(bool random_roll) {
    D3DXMATRIX roll;
    D3DXMatrixRotationZ(&roll,
                        random_roll ? static_cast<float>(VRand() % 314) * 0.01f : 3.1415927f);
    return roll;
}

// The billboard matrix with its translation replaced by that of `world`.
D3DXMATRIX FacingAt(const D3DXMATRIX& world) {
    D3DXMATRIX b = VViewState().billboard;
    b.m[3][0] = world.m[3][0];
    b.m[3][1] = world.m[3][1];
    b.m[3][2] = world.m[3][2];
    b.m[3][3] = 1;
    return b;
}

} // namespace

CVSprite::CVSprite(float half_width, float half_height, const D3DXVECTOR3& offset, bool random_roll)
    : half_width_(half_width), half_height_(half_height), offset_(offset),
      random_roll_(random_roll), roll_(SpriteRoll(random_roll)) {
    name_ = "sprite";
    translucent = true;
    D3DXMatrixTranslation(&local_, offset.x, offset.y, offset.z);
    reserve_geometry(4, 6);
    static constexpr std::uint32_t kOrder[6] = {0, 2, 1, 0, 3, 2};
    std::copy_n(kOrder, 6, indices_.data());
    static constexpr D3DXVECTOR2 kUv[4] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        vertices_[i].normal = {0, 0, 1};
        vertices_[i].uv1 = kUv[i];
        vertices_[i].uv2 = {1, 0};
    }
    // set_size() places the box with sprite_world_, and place() needs the corners that set_size()
    // fills in, so these three steps must stay in this order.
    sprite_world_ = local_;
    set_size(half_width, half_height);
    place(roll_ * FacingAt(sprite_world_));
}

// A copy draws its own roll, so clones of a randomly rolled sprite differ. It starts at the
// sprite's offset with no parent applied, until a matrix is set.
CVSprite::CVSprite(const CVSprite& other)
    : CVDynamicGeometry(other), half_width_(other.half_width_), half_height_(other.half_height_),
      offset_(other.offset_), random_roll_(other.random_roll_),
      roll_(SpriteRoll(other.random_roll_)) {
    std::copy_n(other.corners_, 4, corners_);
    D3DXMatrixTranslation(&local_, offset_.x, offset_.y, offset_.z);
    sprite_world_ = local_;
    box_.set_parent_matrix(sprite_world_);
    place(roll_ * FacingAt(sprite_world_));
}

std::unique_ptr<CVComponent> CVSprite::clone() const {
    return std::unique_ptr<CVComponent>(new CVSprite(*this));
}

// Changes the corners and the box, but not the vertices; the quad shows the new size at the next
// place(). The box is a cube with the larger half size on every axis, because the quad turns with
// the camera and has no fixed thin side.
void CVSprite::set_size(float half_width, float half_height) {
    half_width_ = half_width;
    half_height_ = half_height;
    const D3DXVECTOR3 corners[4] = {{-half_width, -half_height, 0},
                                    {half_width, -half_height, 0},
                                    {half_width, half_height, 0},
                                    {-half_width, half_height, 0}};
    std::copy_n(corners, 4, corners_);
    const float h = std::max(half_width, half_height);
    box_.set({0, 0, 0}, {h, h, h});
    box_.set_parent_matrix(sprite_world_);
    if (owner_)
        owner_->rebuild_box();
}

void CVSprite::place(const D3DXMATRIX& m) {
    for (int i = 0; i < 4; ++i)
        vertices_[i].position = TransformPoint(corners_[i], m);
    // The vertices are already in world space, so a world matrix other than identity would
    // transform them a second time.
    world_ = D3DXMATRIX::Identity();
}

void CVSprite::set_parent_matrix(const D3DXMATRIX& parent) {
    parent_ = parent;
    CVDrawable::set_parent_matrix(parent); // the box and the children
    // The base call has just computed world_, and place() below resets it to identity, so it has
    // to be saved in between.
    sprite_world_ = world_;
    // FacingAt() keeps only the translation of the sprite's matrix, so the owner's scale has to be
    // put back by hand; x stands for all three axes.
    const float s = owner_ ? owner_->scale.x : 1.0f;
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, s, s, s);
    place(scaling * roll_ * FacingAt(sprite_world_));
}

// The sprite's own offset applies first, then the given matrix, then the parent's, so the offset
// turns and scales with `local`.
void CVSprite::set_local_matrix(const D3DXMATRIX& local) {
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, offset_.x, offset_.y, offset_.z);
    local_ = t * local;
    sprite_world_ = local_ * parent_;
    place(roll_ * FacingAt(sprite_world_));
    // Tells the next advance() to keep this placement instead of resetting the sprite to its plain
    // offset.
    placed_this_frame_ = true;
}

// A local matrix holds for one advance() only: unless it is set again before the next, the sprite
// returns to its offset. That default placement also turns the quad to the current camera.
void CVSprite::advance(float dt) {
    if (!placed_this_frame_)
        set_local_matrix(D3DXMATRIX::Identity());
    placed_this_frame_ = false;
    CVDrawable::advance(dt); // the material and the children
}

// ---------------------------------------------------------------------------
// Autosprite

CVAutoSprite::CVAutoSprite(const D3DXVECTOR3& a_, const D3DXVECTOR3& b_, float half_width)
    : a(a_), b(b_), width(half_width) {
    name_ = "autosprite";
    translucent = true;
    reserve_geometry(4, 6);
    static constexpr std::uint32_t kOrder[6] = {0, 1, 2, 0, 2, 3};
    std::copy_n(kOrder, 6, indices_.data());
    static constexpr D3DXVECTOR2 kUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        vertices_[i].normal = {0, 0, 1};
        vertices_[i].uv1 = kUv[i];
    }
    // This is the full difference between the ends, halved below: ends at x = 0 and x = 2 give
    // centre 1 and half size 1. The strip's width is not included.
    const D3DXVECTOR3 half = a - b;
    box_.set((a + b) * 0.5f,
             D3DXVECTOR3(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)) * 0.5f);
    place();
}

std::unique_ptr<CVComponent> CVAutoSprite::clone() const {
    return std::make_unique<CVAutoSprite>(*this);
}

// Passes the matrix on to the box and children; the quad itself follows at the next advance(),
// through place().
void CVAutoSprite::set_parent_matrix(const D3DXMATRIX& parent) {
    parent_ = parent;
    CVDrawable::set_parent_matrix(parent);
}

// Stretches the quad between the two transformed end points and turns it about that line to face
// the eye. The sideways vector has length `width` and is applied both ways, so the strip is twice
// that across.
void CVAutoSprite::place() {
    const D3DXMATRIX world = local_ * parent_;
    const D3DXVECTOR3 wa = TransformPoint(a, world);
    const D3DXVECTOR3 wb = TransformPoint(b, world);
    const D3DXVECTOR3 e = VNormalized(VCross(wa - VViewState().eye, wb - wa)) * width;
    vertices_[0].position = wa - e;
    vertices_[1].position = wa + e;
    vertices_[2].position = wb + e;
    vertices_[3].position = wb - e;
    world_ = D3DXMATRIX::Identity();
}

void CVAutoSprite::advance(float dt) {
    // Repeated every frame, because the corners depend on the eye position even when the object
    // stands still.
    place();
    CVDrawable::advance(dt);
}
