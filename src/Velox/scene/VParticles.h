// Particle emitters, sprites and autosprites: model components that build
// their own geometry on the CPU every frame instead of carrying a fixed mesh.
//
// Rules of use:
// - The descriptor loader builds them: one CVParticleEmitter per section of a
//   "particles" descriptor (parameters gathered with CVEmitterParams::set from
//   the section's key/value pairs), one CVSprite per "sprite" block and one
//   CVAutoSprite per "autosprite2" block. Game code finds them by name.
// - Their vertices are already in world space: the component's world matrix is
//   identity when it is drawn. The vertex and index storage only grows, so a
//   steady state allocates nothing per frame; frame_vertices() and
//   frame_indices() expose the part that the last advance() built.
// - They start in the translucent list (translucent = true); a descriptor's
//   "type" key may change that.
// - The camera data they face (billboard matrix = inverse view, eye point) and
//   the particle tint are read from g_graphics (VGraphics.h) when they build;
//   the camera works there without a window, so tests set it with set_camera().
// - Random numbers come from VRand() in a fixed order, so a seeded run repeats.
#pragma once

#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"
#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VVertexEffects.h" // CVDrawable's material must be complete in derived classes

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A drawable whose triangles are rebuilt on the CPU each frame, in world space
// (drawn with an identity world matrix). The storage only grows; the spans
// cover what the last advance built.
class CVDynamicGeometry : public CVDrawable {
public:
    std::span<const CVVertex> frame_vertices() const override {
        return {vertices_.data(), vertex_count_};
    }
    std::span<const std::uint32_t> frame_indices() const override {
        return {indices_.data(), index_count_};
    }
    // Capacity of the storage (it never shrinks).
    std::size_t vertex_capacity() const { return vertices_.size(); }

protected:
    CVDynamicGeometry() = default;
    CVDynamicGeometry(const CVDynamicGeometry&) = default;
    // Grows the storage to hold `vertex_count` and `index_count` and sets the counts.
    void reserve_geometry(std::size_t vertex_count, std::size_t index_count);
    void clear_geometry() { vertex_count_ = index_count_ = 0; }

    std::vector<CVVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::size_t vertex_count_ = 0;
    std::size_t index_count_ = 0;
};

// The parameter block of an emitter, with the defaults of a descriptor section.
struct CVEmitterParams {
    D3DXVECTOR3 position;
    D3DXVECTOR3 velocity;
    D3DXVECTOR3 emitdir;
    D3DXVECTOR3 wind;
    D3DXVECTOR3 gravity;
    float scale = 1.0f;
    int persecond = 1;
    float timetolive = 1.0f;
    int coneangle = 0;
    int frames = 1;
    int types = 1;
    int color = -1;
    int emitcount = -1;
    int particlestoemit = 50;
    int tail = 0;
    float scalespeed = 0.0f;
    bool sparks = false;
    float radius = 0.0f;
    float mindist = 0.0f; // applied only when above 0

    // Reads one key/value of a descriptor section (key lower case). Unknown keys
    // are ignored and return false. Vectors are "x,y,z" read field by field with
    // atof (missing fields stay 0); ints with atoi (VNumber.h: no overflow, no
    // NaN); "sparks" is nonzero = true.
    bool set(std::string_view key, std::string_view value);
};

class CVParticleEmitter : public CVDynamicGeometry {
public:
    // Sets up the state, the corner template of the chosen mode and the emission
    // rotation. `position` is the starting emission offset in the emitter's frame
    // (the local matrix stays identity). A coneangle below 2 is raised to 2,
    // frames and types below 1 are raised to 1.
    CVParticleEmitter(std::string name, const CVEmitterParams& params);
    ~CVParticleEmitter() override;

    // A fresh emitter with the same parameters and no particles.
    std::unique_ptr<CVComponent> clone() const override;
    // Stores local x parent as the emitter's frame; the box is set by advance().
    void set_parent_matrix(const D3DXMATRIX& parent) override;
    // One frame: emission, movement, ageing, box and geometry.
    void advance(float dt) override;

    void set_emit_direction(const D3DXVECTOR3& direction);
    // remaining = n; unlimited = (n == -1).
    void set_emit_count(int n);
    // Back to idle: living particles play out.
    void stop();
    // True while a limited count remains (false for an unlimited emitter).
    bool is_emitting() const { return remaining_ > 0; }
    // Drops every particle and zeroes offset, velocity, wind, emitdir, the
    // previous and last distance points, the time carry and the counts; gravity,
    // sizes, rates and modes stay. Follow with set_emit_direction/set_emit_count.
    void restart();
    // Constant deceleration (per second) against the velocity while on.
    void set_drag(bool on, float drag) {
        drag_on_ = on;
        drag_ = drag;
    }
    void set_min_distance(float distance) { params_.mindist = distance; }
    // How far out along their emission direction particles start (the "radius" key).
    void set_radius(float radius) { params_.radius = radius; }
    // The size new particles start at (the "scale" key); living ones keep theirs.
    void set_scale(float scale) { params_.scale = scale; }

    const CVEmitterParams& params() const { return params_; }
    int live_count() const { return static_cast<int>(particles_.size()); }
    int remaining() const { return remaining_; }
    bool unlimited() const { return unlimited_; }
    const D3DXVECTOR3& previous_point() const { return previous_point_; }
    const D3DXMATRIX& emission_rotation() const { return emission_rotation_; }

    struct Particle {
        D3DXVECTOR3 position;
        D3DXVECTOR3 velocity;
        float age = 0;
        float life = 1;
        int type = 0;
        float size = 0;
        float spin_phase = 0;
        float spin_sign = 1;
    };
    // The live particles, newest first (for tests and tools): a range over
    // reverse iterators rather than std::views::reverse, which clang 14 cannot
    // compile over a const vector with libstdc++ 12 (its ranges headers).
    struct NewestFirst {
        std::vector<Particle>::const_reverse_iterator first, last;
        auto begin() const { return first; }
        auto end() const { return last; }
    };
    NewestFirst particles() const { return {particles_.rbegin(), particles_.rend()}; }
    const Particle* newest_particle() const {
        return particles_.empty() ? nullptr : &particles_.back();
    }

private:
    // Copies the drawable part (effect, textures, material, flags) and starts
    // anew from the construction parameters.
    CVParticleEmitter(const CVParticleEmitter& other);
    void init_state();
    void emit_at(const D3DXVECTOR3& point);
    void build_geometry(float dt);

    CVEmitterParams initial_; // as constructed, for clone()
    CVEmitterParams params_;  // live values (restart zeroes some of them)
    D3DXVECTOR3 offset_;
    D3DXMATRIX frame_ = D3DXMATRIX::Identity(); // local x parent
    D3DXMATRIX emission_rotation_ = D3DXMATRIX::Identity();
    D3DXVECTOR3 previous_point_;
    D3DXVECTOR3 last_distance_point_;
    float time_carry_ = 0;
    int remaining_ = 0;
    bool unlimited_ = false;
    bool drag_on_ = false;
    float drag_ = 0;
    // Live particles, oldest first; drawn and moved newest first. The vector
    // keeps its storage, so emitting after the first bursts allocates nothing.
    std::vector<Particle> particles_;
    std::vector<bool> dying_; // the step's removals, parallel to particles_
    CVVertex template_[4];
    std::uint32_t index_order_[6] = {};
};

// A camera-facing quad of half size w x h at offset p.
class CVSprite : public CVDynamicGeometry {
public:
    // With `random_roll` the quad is turned about z by (VRand() % 314) x 0.01
    // radians, chosen here; without it by pi.
    CVSprite(float half_width, float half_height, const D3DXVECTOR3& offset, bool random_roll);

    std::unique_ptr<CVComponent> clone() const override;
    void set_parent_matrix(const D3DXMATRIX& parent) override;
    void set_local_matrix(const D3DXMATRIX& local) override;
    void advance(float dt) override;
    // Moves the corners to +-w, +-h; the box half extents become max(w, h) and
    // the owner's box is rebuilt.
    void set_size(float half_width, float half_height);

    float half_width() const { return half_width_; }
    float half_height() const { return half_height_; }
    bool random_roll() const { return random_roll_; }
    const D3DXMATRIX& roll() const { return roll_; }

private:
    // Copies everything and rolls anew (a copied sprite never shares its roll).
    CVSprite(const CVSprite& other);
    void place(const D3DXMATRIX& m);

    D3DXVECTOR3 corners_[4]; // unplaced corners at +-w, +-h
    float half_width_, half_height_;
    D3DXVECTOR3 offset_;
    bool random_roll_;
    D3DXMATRIX roll_;
    D3DXMATRIX parent_ = D3DXMATRIX::Identity();
    D3DXMATRIX sprite_world_ = D3DXMATRIX::Identity();
    bool placed_this_frame_ = false;
};

// A flat strip from a to b, half width `width`, turned about its axis to face
// the eye. Game code sets a, b and width directly; the next advance uses them.
class CVAutoSprite : public CVDynamicGeometry {
public:
    CVAutoSprite(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float half_width);

    std::unique_ptr<CVComponent> clone() const override;
    // Keeps the parent for advance(); otherwise the base behaviour.
    void set_parent_matrix(const D3DXMATRIX& parent) override;
    void advance(float dt) override;

    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    float width;

private:
    void place();

    D3DXMATRIX parent_ = D3DXMATRIX::Identity();
};
