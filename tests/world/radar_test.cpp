// The radar's blips with the real models: where a report lands on the disc in
// the ship's frame, the rim, the flattened height, and the reports it refuses.
#include "Halcyra/world/VRadar.h"

#include "Velox/core/VCommand.h"

#include "engine_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

// Model units from the disc's centre to its rim, once the disc is scaled.
constexpr float kRim = 0.23f * 0.5f;

class Radar : public ::testing::Test {
protected:
    void SetUp() override {
        if (!data_.ok())
            GTEST_SKIP() << "no game data";
        ASSERT_GE(radar_.load(), 0);
        g_commands.clear();
    }
    // Where blip i of `kind` was drawn.
    D3DXVECTOR3 BlipAt(int kind, int i) const {
        const D3DXMATRIX& m = radar_.blip(kind, i).world_matrix();
        return {m.m[3][0], m.m[3][1], m.m[3][2]};
    }
    static void Report(const char* command, const D3DXVECTOR3& p) {
        char text[96];
        std::snprintf(text, sizeof text, "%f,%f,%f", p.x, p.y, p.z);
        g_commands.send("space_map", command, text, 1);
    }
    static void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want) {
        EXPECT_NEAR(got.x, want.x, 1e-4f);
        EXPECT_NEAR(got.y, want.y, 1e-4f);
        EXPECT_NEAR(got.z, want.z, 1e-4f);
    }

    CVEngineStateScope state_;
    CVGameDataScope data_;
    CVRadar radar_;
};

TEST_F(Radar, ReportsLandInTheShipsFrameAndStopAtTheRim) {
    // A ship turned a quarter round and pitched a little, its disc away from
    // the origin: the blips follow its right, up and forward.
    D3DXMATRIX yaw, pitch;
    D3DXMatrixRotationY(&yaw, D3DX_PI / 2);
    D3DXMatrixRotationX(&pitch, 0.3f);
    const D3DXMATRIX orientation = pitch * yaw;
    const D3DXVECTOR3 right(orientation.m[0][0], orientation.m[0][1], orientation.m[0][2]);
    const D3DXVECTOR3 up(orientation.m[1][0], orientation.m[1][1], orientation.m[1][2]);
    const D3DXVECTOR3 forward(orientation.m[2][0], orientation.m[2][1], orientation.m[2][2]);
    const D3DXVECTOR3 place(1, -2, 3);

    Report("fighter", forward * 350);          // half the range ahead
    Report("fighter", right * 7000);           // far to the right: on the rim
    Report("destroyer", up * 700);             // straight above: flattened height
    Report("bonus", (right + forward) * 2000); // far off diagonally: on the rim
    ASSERT_GE(radar_.update(0, orientation, place), 0);

    ASSERT_EQ(radar_.shown(0), 2);
    ASSERT_EQ(radar_.shown(1), 1);
    EXPECT_EQ(radar_.shown(2), 0);
    ASSERT_EQ(radar_.shown(3), 1);
    ExpectNear(BlipAt(0, 0), place + forward * (kRim * 0.5f));
    ExpectNear(BlipAt(0, 1), place + right * kRim);
    ExpectNear(BlipAt(1, 0), place + up * (kRim * 0.3f));
    ExpectNear(BlipAt(3, 0), place + (right + forward) * (kRim / std::sqrt(2.0f)));
}

TEST_F(Radar, RefusesMalformedReportsAndShowsAtMostFortyOfAKind) {
    g_commands.send("space_map", "fighter", "1,2", 1);
    g_commands.send("space_map", "fighter", "nan,0,0", 1);
    g_commands.send("space_map", "fighter", "1,2,3,4", 1);
    g_commands.send("space_map", "star", "1,2,3", 1);
    ASSERT_GE(radar_.update(0, D3DXMATRIX::Identity(), {}), 0);
    for (int kind = 0; kind < CVRadar::kKinds; ++kind)
        EXPECT_EQ(radar_.shown(kind), 0) << kind;

    g_commands.clear();
    for (int i = 0; i < CVRadar::kBlipsPerKind + 5; ++i)
        Report("flagship", {static_cast<float>(i), 0, 100});
    ASSERT_GE(radar_.update(0, D3DXMATRIX::Identity(), {}), 0);
    EXPECT_EQ(radar_.shown(2), CVRadar::kBlipsPerKind);
    // A later frame without reports shows none.
    g_commands.clear();
    ASSERT_GE(radar_.update(0, D3DXMATRIX::Identity(), {}), 0);
    EXPECT_EQ(radar_.shown(2), 0);
}

} // namespace
