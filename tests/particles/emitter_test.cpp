// Particle emitters: emission by time and by distance, ageing, the cone, the
// atlas cells and the geometry they build.
#include "Velox/core/VRandom.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VParticles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Camera on the -z axis looking at the origin: the billboard's right and up
// rows are +x and +y, so camera-facing quads lie in planes of constant z.
class Emitter : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes random directions, spins and types the same in each run, so the
        // statistical checks on the cone cannot fail by chance.
        VSrand(7);
        g_graphics.set_camera({0, 0, -50}, {0, 0, 0}, {0, 1, 0}, D3DX_PI / 4, 4.0f / 3.0f, 1, 1000,
                              false);
    }
};

// An emitcount of -1 means no limit. The default life of 100 s outlasts the few seconds the tests
// simulate, so live_count equals the number emitted unless a test asks for a shorter life.
CVEmitterParams Still(int persecond, int emitcount, float timetolive = 100.0f) {
    CVEmitterParams p;
    p.persecond = persecond;
    p.emitcount = emitcount;
    p.timetolive = timetolive;
    return p;
}

D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

// The list runs from the newest particle to the oldest, so index 0 is the one emitted last.
std::vector<D3DXVECTOR3> Positions(const CVParticleEmitter& e) {
    std::vector<D3DXVECTOR3> out;
    for (auto* p = e.first_particle(); p; p = p->next)
        out.push_back(p->position);
    return out;
}

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float eps = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

} // namespace

TEST_F(Emitter, EmitsWholeParticlesPerFrameAndDropsTheFraction) {
    struct Case {
        int persecond;
        float dt;
        int frames;
        int expected;
    };
    const Case cases[] = {
        {10, 0.15f, 10, 10}, // 1.5 due each frame: one, the 0.5 is dropped
        {10, 0.05f, 10, 5},  // 0.5 carried to the next frame, then one
        {30, 0.1f, 3, 9},
        {0, 0.1f, 10, 0},
    };
    for (const Case& c : cases) {
        // The limit is off, so the rate alone decides. At 10 per second, a frame of 0.05 s is owed
        // half a particle, and every second frame completes one: 5 in 10 frames.
        CVParticleEmitter e("p", Still(c.persecond, -1));
        for (int i = 0; i < c.frames; ++i)
            e.advance(c.dt);
        EXPECT_EQ(e.live_count(), c.expected) << c.persecond << "/s at " << c.dt << " s";
    }
}

TEST_F(Emitter, ParticleIsDrawnInTheFrameItsAgePassesItsLifeAndGoneInTheNext) {
    // The first frame is owed 3 particles, but the count of 1 leaves a single one whose age can be
    // followed.
    CVParticleEmitter e("p", Still(10, 1, 1.0f));
    for (int frame = 1; frame <= 4; ++frame) {
        e.advance(0.3f); // ages 0.3, 0.6, 0.9, 1.2
        ASSERT_EQ(e.live_count(), 1) << "frame " << frame;
        EXPECT_EQ(e.frame_vertices().size(), 4u);
        EXPECT_EQ(e.frame_indices().size(), 6u);
    }
    // Life is the share of the lifetime left, 1 - 0.9 = 0.1 after the third frame. The fourth
    // frame passes the end without updating it, so the alpha is still taken from 0.1 and not from
    // a negative value.
    EXPECT_NEAR(e.first_particle()->life, 0.1f, 1e-5f);
    EXPECT_EQ(e.frame_vertices()[0].diffuse >> 24, 25u); // trunc(0.1 x 255)
    e.advance(0.3f);
    EXPECT_EQ(e.live_count(), 0);
    EXPECT_TRUE(e.frame_vertices().empty());
    EXPECT_GE(e.vertex_capacity(), 4u); // storage is kept for the next burst
}

TEST_F(Emitter, MovingEmitterSpreadsOneFramesParticlesAlongItsPath) {
    CVParticleEmitter e("p", Still(4, -1));
    e.set_parent_matrix(Translation(0, 0, 0));
    e.advance(1.0f); // still: all four at W
    for (const auto& p : Positions(e))
        ExpectNear(p, {0, 0, 0});
    // The spacing is the distance moved divided by the particles of the frame: 2 / 4 = 0.5, which
    // gives 2, 2.5, 3 and 3.5.
    e.set_parent_matrix(Translation(2, 0, 0));
    e.advance(1.0f); // moved 2: W + j x 0.5 ahead of W, newest first
    std::vector<D3DXVECTOR3> p = Positions(e);
    ASSERT_EQ(p.size(), 8u);
    ExpectNear(p[0], {3.5f, 0, 0});
    ExpectNear(p[1], {3.0f, 0, 0});
    ExpectNear(p[2], {2.5f, 0, 0});
    ExpectNear(p[3], {2.0f, 0, 0});
    ExpectNear(e.previous_point(), {2, 0, 0});
}

TEST_F(Emitter, FirstBurstAfterRestartIsSpreadFromTheOrigin) {
    // With a count of 0 the emitter has nothing to emit before the restart, so the four particles
    // found later all come from the burst.
    CVEmitterParams params = Still(4, 0);
    params.velocity = {1, 0, 0};
    params.wind = {0, 5, 0};
    CVParticleEmitter e("p", params);
    e.set_parent_matrix(Translation(10, 0, 0));
    e.advance(0.5f);
    e.restart();
    // A restart clears velocity and wind, which would otherwise shift the particles away from the
    // points checked below.
    EXPECT_EQ(e.params().velocity, D3DXVECTOR3());
    EXPECT_EQ(e.params().wind, D3DXVECTOR3());
    e.set_emit_direction({0, 0, 0});
    e.set_emit_count(4);
    EXPECT_TRUE(e.is_emitting());
    e.advance(1.0f);
    std::vector<D3DXVECTOR3> p = Positions(e);
    ASSERT_EQ(p.size(), 4u);
    // The restart also puts the previous point back at the origin, so the emitter seems to have
    // moved 10 units: 10 / 4 = 2.5 apart, from 10 up to 10 + 3 x 2.5 = 17.5.
    ExpectNear(p[0], {17.5f, 0, 0});
    ExpectNear(p[3], {10.0f, 0, 0});
    EXPECT_FALSE(e.is_emitting());
    EXPECT_EQ(e.remaining(), 0);
    // The count is used up, so this frame may only age the four particles already there.
    e.advance(1.0f); // idle: nothing more
    EXPECT_EQ(e.live_count(), 4);
}

TEST_F(Emitter, MinDistanceEmitsByDistanceTravelled) {
    // The rate would give 100 particles in a frame of 0.1 s. The small counts below show that it
    // plays no part once mindist is set.
    CVEmitterParams params = Still(1000, -1);
    params.mindist = 1.0f;
    CVParticleEmitter e("p", params);
    e.set_parent_matrix(Translation(5, 0, 0));
    e.advance(0.1f);
    ASSERT_EQ(e.live_count(), 1); // first frame: exactly one, at W
    ExpectNear(Positions(e)[0], {5, 0, 0});
    e.set_parent_matrix(Translation(5.5f, 0, 0));
    e.advance(0.1f);
    EXPECT_EQ(e.live_count(), 1); // moved less than mindist: nothing, last point kept
    e.set_parent_matrix(Translation(6.1f, 0, 0));
    e.advance(0.1f);
    EXPECT_EQ(e.live_count(), 2); // 1.1 from the last point: one, at that point
    ExpectNear(Positions(e)[0], {5, 0, 0});
    // The last point moved to 6.1 with the emission before, not to the 5 where that particle was
    // placed, so the distance counted here is 9.2 - 6.1 = 3.1.
    e.set_parent_matrix(Translation(9.2f, 0, 0));
    e.advance(0.1f);
    ASSERT_EQ(e.live_count(), 5); // 3.1 further: at 6.1, 7.1, 8.1
    ExpectNear(Positions(e)[0], {8.1f, 0, 0});

    e.set_emit_count(3); // distance emission only while unlimited
    e.set_parent_matrix(Translation(20, 0, 0));
    // The emitter has moved 10.8 units and the rate is high, yet a limited count with mindist set
    // emits nothing by either way.
    e.advance(0.1f);
    EXPECT_EQ(e.live_count(), 5);
}

TEST_F(Emitter, EmittingStates) {
    CVParticleEmitter e("p", Still(10, -1, 0.5f));
    EXPECT_TRUE(e.unlimited());
    EXPECT_FALSE(e.is_emitting()); // unlimited is not "emitting"
    e.advance(0.2f);
    EXPECT_LT(e.remaining(), 0);
    EXPECT_FALSE(e.is_emitting());
    // Setting a count ends the unlimited state, and is_emitting reports true while part of that
    // count is left.
    e.set_emit_count(5);
    EXPECT_TRUE(e.is_emitting());
    e.stop();
    EXPECT_FALSE(e.is_emitting());
    EXPECT_FALSE(e.unlimited());
    // The two particles come from the first frame, 10 x 0.2 s. Stopping does not remove them.
    EXPECT_EQ(e.live_count(), 2);
    // The frames take their age from 0.2 s to beyond the 0.5 s life, including the extra frame in
    // which an expired particle is still drawn.
    for (int i = 0; i < 4; ++i)
        e.advance(0.2f); // stopped: the particles play out
    EXPECT_EQ(e.live_count(), 0);
}

TEST_F(Emitter, ConeAngleLimitsTheEmissionDirection) {
    struct Case {
        int cone;
        D3DXVECTOR3 dir;
    };
    const Case cases[] = {{0, {0, 0, 5}},  {2, {3, 0, 0}},   {2, {0, -2, 0}},
                          {2, {0, 0, -4}}, {360, {0, 0, 5}}, {360, {1, 1, 0}}};
    for (const Case& c : cases) {
        // A frame of 0.2 s at 1000 per second is owed exactly the 200 particles of the count, so a
        // single advance emits the full sample.
        CVEmitterParams params = Still(1000, 200);
        params.coneangle = c.cone;
        params.emitdir = c.dir;
        CVParticleEmitter e("p", params);
        e.advance(0.2f);
        ASSERT_EQ(e.live_count(), 200);
        const float speed = D3DXVec3Length(&c.dir);
        D3DXVECTOR3 axis;
        D3DXVec3Normalize(&axis, &c.dir);
        // Both start values lie outside the range of a cosine, so the first particle replaces
        // them.
        float lo = 2, hi = -2;
        for (auto* p = e.first_particle(); p; p = p->next) {
            // The cone may turn the direction but must keep the length of emitdir, which sets the
            // speed.
            EXPECT_NEAR(D3DXVec3Length(&p->velocity), speed, 1e-3f);
            D3DXVECTOR3 v;
            D3DXVec3Normalize(&v, &p->velocity);
            float cosine = D3DXVec3Dot(&v, &axis);
            lo = std::min(lo, cosine);
            hi = std::max(hi, cosine);
        }
        if (c.cone <= 2) {
            // Checking the lowest cosine is enough, since every other particle is then at least as
            // close to the axis.
            EXPECT_NEAR(lo, 1.0f, 1e-5f) << "cone " << c.cone; // along the direction only
        } else {
            EXPECT_LT(lo, -0.8f) << "a full cone reaches backwards";
            EXPECT_GT(hi, 0.8f);
        }
    }
}

TEST_F(Emitter, RadiusStartsParticlesOutAlongTheirDirection) {
    CVEmitterParams params = Still(1000, 100);
    params.emitdir = {0, 0, 2};
    params.coneangle = 360;
    params.radius = 3;
    CVParticleEmitter e("p", params);
    e.advance(0.1f);
    for (auto* p = e.first_particle(); p; p = p->next) {
        // Start = normalise(v) x r x radius, then one frame of movement.
        D3DXVECTOR3 start = p->position - p->velocity * 0.1f;
        D3DXVECTOR3 across;
        // The cross product of parallel vectors has length 0, so this tests that the start lies on
        // the line of the velocity through the emission point.
        D3DXVec3Cross(&across, &start, &p->velocity);
        EXPECT_LE(D3DXVec3Length(&start), 3.0f + 1e-4f);
        EXPECT_NEAR(D3DXVec3Length(&across), 0, 1e-3f);
    }
}

TEST_F(Emitter, AtlasCellFollowsLifeAndRowFollowsType) {
    // At 20 per second the first frame of 0.05 s emits the only particle, and 20 frames then cover
    // its life of 1 s.
    CVEmitterParams params = Still(20, 1, 1.0f);
    params.frames = 4;
    params.types = 2;
    CVParticleEmitter e("p", params);
    int seen[4] = {};
    for (int frame = 0; frame < 20; ++frame) {
        e.advance(0.05f);
        const auto* p = e.first_particle();
        ASSERT_NE(p, nullptr);
        const float life = p->life;
        // The cells do not share the life equally. They change at 0.7, 0.5 and 0.2, so a life of
        // 0.6 shows cell 1, with u running from 0.25 to 0.5.
        const float boundaries[] = {0.7f, 0.5f, 0.2f};
        bool near_boundary = false;
        for (float b : boundaries)
            near_boundary |= std::fabs(life - b) < 1e-3f;
        // Steps of 0.05 s land on the boundaries themselves, where float rounding decides the
        // cell, so those frames are skipped.
        if (near_boundary)
            continue;
        const int cell = life > 0.7f ? 0 : life > 0.5f ? 1 : life > 0.2f ? 2 : 3;
        ++seen[cell];
        // Corner 3 carries the template's (0, 0): it is the cell's own offset.
        const D3DXVECTOR2 uv = e.frame_vertices()[3].uv1;
        EXPECT_NEAR(uv.x, cell / 4.0f, 1e-6f) << "life " << life;
        EXPECT_NEAR(uv.y, p->type / 2.0f, 1e-6f);
        EXPECT_NEAR(e.frame_vertices()[1].uv1.x, (cell + 1) / 4.0f, 1e-6f);
    }
    // Guards the test itself: the skipped frames must not leave a cell without a check.
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_GT(seen[cell], 0) << "cell " << cell;
}

TEST_F(Emitter, QuadsFaceTheCameraSpinAndCarryFadingTails) {
    CVEmitterParams params = Still(10, 1);
    params.scale = 2;
    params.tail = 3;
    params.position = {0, 0, 0};
    CVParticleEmitter e("p", params);
    CVGameObject owner("owner"); // at the origin
    e.set_owner(&owner);
    e.set_parent_matrix(Translation(0, 10, 0));
    e.advance(0.1f);
    ASSERT_EQ(e.live_count(), 1);
    auto vertices = e.frame_vertices();
    // The particle and its 3 tail copies make 4 quads, each with 4 vertices and 6 indices, hence
    // 16 and 24.
    ASSERT_EQ(vertices.size(), 16u);
    ASSERT_EQ(e.frame_indices().size(), 24u);
    const D3DXVECTOR3 centre = e.first_particle()->position;
    ExpectNear(centre, {0, 10, 0});
    for (int i = 0; i < 4; ++i) {
        D3DXVECTOR3 d = vertices[i].position - centre;
        EXPECT_NEAR(d.z, 0, 1e-5f); // in the camera plane
        // The first quad may be spun, so its corners are checked by distance rather than by place:
        // with a scale of 2 each lies 2 x sqrt(2) from the centre.
        EXPECT_NEAR(D3DXVec3Length(&d), 2 * std::sqrt(2.0f), 1e-4f);
    }
    // Tail copies step back towards the owner, scale apart, fading.
    const unsigned alphas[] = {191, 127, 63};
    for (int t = 1; t <= 3; ++t) {
        D3DXVECTOR3 mid(0, 0, 0);
        for (int i = 0; i < 4; ++i)
            mid += vertices[4 * t + i].position * 0.25f;
        // The particle is at y = 10 and the owner at 0, so steps of one scale, 2 units, put the
        // copies at 8, 6 and 4.
        ExpectNear(mid, {0, 10.0f - 2.0f * t, 0});
        EXPECT_EQ(vertices[4 * t].diffuse >> 24, alphas[t - 1]);
        // Unspun: corner 0 of the template (-1, 1) is up-left.
        ExpectNear(vertices[4 * t].position - mid, {-2, 2, 0});
    }
    // Two triangles share the diagonal from corner 0 to corner 2, and the next quad repeats the
    // pattern with 4 added.
    const std::uint32_t expected_indices[] = {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(e.frame_indices()[i], expected_indices[i]);
}

TEST_F(Emitter, SparksAreStreaksAlongTheVelocity) {
    CVEmitterParams params = Still(10, 1);
    params.sparks = true;
    params.scale = 0.5f;
    params.emitdir = {0, 1, 0};
    // The narrowest cone keeps the velocity on +y, so the streak's ends can be worked out exactly.
    params.coneangle = 2;
    CVParticleEmitter e("p", params);
    e.advance(0.1f);
    ASSERT_EQ(e.live_count(), 1);
    const auto* p = e.first_particle();
    // The streak reaches from the particle along its velocity for scale x 6 = 0.5 x 6 = 3 seconds
    // of travel. Vertices 0 and 1 sit at the far end, 2 and 3 at the particle.
    const D3DXVECTOR3 a = p->position, end = a + p->velocity * 3.0f; // scale x 6
    auto v = e.frame_vertices();
    // Camera looks along z, the streak runs along y: its width is along x.
    ExpectNear(v[0].position, end - D3DXVECTOR3(0.5f, 0, 0));
    ExpectNear((v[0].position + v[1].position) * 0.5f, end);
    ExpectNear((v[2].position + v[3].position) * 0.5f, a);
    // The scale is the half width, so the streak is 2 x 0.5 = 1 wide.
    EXPECT_NEAR(std::fabs(v[2].position.x - v[3].position.x), 1.0f, 1e-5f);
    // The winding differs from that of the camera-facing quads, which use 0, 2, 1, 0, 3, 2.
    const std::uint32_t order[] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(e.frame_indices()[i], order[i]);
}

TEST_F(Emitter, GravityWindAndDrag) {
    CVEmitterParams params = Still(10, 1);
    params.emitdir = {0, 0, 10};
    params.coneangle = 2;
    params.gravity = {0, -2, 0};
    params.wind = {1, 0, 0};
    CVParticleEmitter e("p", params);
    // The drag acts on the unit direction, not on the speed of 10: k = -1 x 0.5 x 4 = -2 along z.
    e.set_drag(true, 4);
    e.advance(0.5f);
    const auto* p = e.first_particle();
    // position = dt (v + wind + dt/2 g) + dt/2 k, k = -dir x dt x drag
    ExpectNear(p->position, {0.5f, -0.25f, 5.0f - 0.5f});
    // Gravity adds -2 x 0.5 = -1 and drag takes 2 off the 10. Wind moves the position by 0.5 but
    // leaves the velocity's x at 0.
    ExpectNear(p->velocity, {0, -1, 8});
}

TEST_F(Emitter, IndicesOfLargeSystemsDoNotWrapAt16Bits) {
    // These 20000 quads need 80000 vertices, more than the 65536 that a 16-bit index can address.
    CVParticleEmitter e("p", Still(20000, 20000));
    e.advance(1.0f);
    ASSERT_EQ(e.live_count(), 20000);
    auto indices = e.frame_indices();
    ASSERT_EQ(indices.size(), 120000u);
    EXPECT_EQ(indices.back(), 79998u); // last quad: 4 x 19999 + 2
}

TEST_F(Emitter, CloneStartsAfreshWithTheSameParameters) {
    CVEmitterParams params = Still(10, 3);
    CVParticleEmitter e("p", params);
    e.set_texture(0, "spark.tga");
    e.translucent = true;
    // The source is owed 5 particles but emits its 3 and is used up, so a clone that copied the
    // running state would show 3 live and 0 remaining.
    e.advance(0.5f);
    auto copy = e.clone();
    auto* c = dynamic_cast<CVParticleEmitter*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->live_count(), 0);
    EXPECT_EQ(c->remaining(), 3);
    EXPECT_TRUE(c->translucent);
    ASSERT_EQ(c->texture_names().size(), 1u);
    EXPECT_EQ(c->texture_names()[0], "spark.tga");
    c->advance(0.1f);
    EXPECT_EQ(c->live_count(), 1);
    // The frame run on the clone must leave the source's particles as they were.
    EXPECT_EQ(e.live_count(), 3);
}

TEST_F(Emitter, BoxIsTheWorldBoundsOfTheParticlesAndTheEmissionPoint) {
    CVEmitterParams params = Still(1000, 100);
    params.emitdir = {0, 0, 10};
    params.coneangle = 90;
    CVParticleEmitter e("p", params);
    e.set_parent_matrix(Translation(100, 0, 0));
    // The frame is owed 500 particles and the count cuts that to 100, spread by the wide cone so
    // that the box has a real extent on each axis.
    e.advance(0.5f);
    D3DXVECTOR3 lo(100, 0, 0), hi(100, 0, 0); // W is always inside
    for (auto* p = e.first_particle(); p; p = p->next) {
        lo = {std::min(lo.x, p->position.x), std::min(lo.y, p->position.y),
              std::min(lo.z, p->position.z)};
        hi = {std::max(hi.x, p->position.x), std::max(hi.y, p->position.y),
              std::max(hi.z, p->position.z)};
    }
    ExpectNear(e.box().world_min(), lo, 1e-3f);
    ExpectNear(e.box().world_max(), hi, 1e-3f);
}

TEST(EmitterParams, DescriptorValues) {
    CVEmitterParams p;
    EXPECT_EQ(p.particlestoemit, 50); // defaults of a section that sets nothing
    EXPECT_EQ(p.persecond, 1);
    EXPECT_EQ(p.timetolive, 1.0f);
    EXPECT_EQ(p.emitcount, -1);
    EXPECT_EQ(p.frames, 1);

    // The result tells whether the key is known, not whether the value was usable: "abc" and the
    // refused -3 below also return true.
    EXPECT_TRUE(p.set("position", "1.5, -2,3"));
    EXPECT_EQ(p.position, D3DXVECTOR3(1.5f, -2, 3));
    EXPECT_TRUE(p.set("gravity", "0,-9.8"));
    EXPECT_EQ(p.gravity, D3DXVECTOR3(0, -9.8f, 0)); // missing field stays 0
    EXPECT_TRUE(p.set("wind", "1,2,3,4"));
    EXPECT_EQ(p.wind, D3DXVECTOR3(1, 2, 3));
    EXPECT_TRUE(p.set("persecond", "25x"));
    EXPECT_EQ(p.persecond, 25); // atoi: the leading number
    EXPECT_TRUE(p.set("timetolive", "abc"));
    EXPECT_EQ(p.timetolive, 0.0f);
    EXPECT_TRUE(p.set("sparks", "2"));
    EXPECT_TRUE(p.sparks);
    EXPECT_TRUE(p.set("sparks", "0"));
    EXPECT_FALSE(p.sparks);
    EXPECT_TRUE(p.set("mindist", "-3"));
    EXPECT_EQ(p.mindist, 0.0f); // only values above 0 are applied
    EXPECT_TRUE(p.set("mindist", "0.25"));
    EXPECT_EQ(p.mindist, 0.25f);
    // Texture names are not among the numeric parameters, so the key is turned down.
    EXPECT_FALSE(p.set("texturefile1", "x.tga"));
    // A long value is cut to the conversion buffer, never read past its end.
    std::string longer(5000, '7');
    // The view ends one character before the string does, and that next character is another 7, so
    // it has no terminator of its own to stop a conversion that expects one.
    EXPECT_TRUE(p.set("scale", std::string_view(longer).substr(0, 4999)));
    EXPECT_GT(p.scale, 1e30f);
}

TEST(EmitterParams, BadValuesAreMadeSafeAtConstruction) {
    CVEmitterParams p;
    p.coneangle = -5;
    p.frames = 0;
    p.types = -2;
    p.tail = -1;
    p.persecond = 100;
    p.emitcount = 10;
    p.timetolive = 0; // dies after its first frame, no division by zero
    // The constructor corrects its own copy of the parameters: -5 becomes a cone of 2, frames and
    // types rise to 1, and the tail to 0.
    CVParticleEmitter e("p", p);
    EXPECT_EQ(e.params().coneangle, 2);
    EXPECT_EQ(e.params().frames, 1);
    EXPECT_EQ(e.params().types, 1);
    EXPECT_EQ(e.params().tail, 0);
    // Particles are due in this frame, but with a life of 0 none of them is left when it ends.
    e.advance(0.05f);
    EXPECT_EQ(e.live_count(), 0);
    // At 100 per second this frame is owed 1e32 particles, far beyond an int. The count of 10 has
    // to bound the work, and it ends fully used.
    e.advance(1e30f); // a broken frame time neither overflows nor hangs
    EXPECT_EQ(e.remaining(), 0);
}
