// A simulated view for the autopilot's tests: it turns by the "joystick"
// "move" commands the way the player's ship does and hands its view to the
// graphics device, where the autopilot reads it.
#pragma once

#include "Velox/core/VCommand.h"
#include "Velox/core/VMath.h"
#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"

#include <gtest/gtest.h>

#include <cstdio>

inline D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// The player's ship's steering: simple controls turn by the raw deltas, the
// other mode by lasting turn rates from the steering point; Invert flips the
// vertical; zoom halves both. The view turns about the origin.
class CVFakeView {
public:
    D3DXVECTOR3 look_at{0, 0, 1};
    D3DXVECTOR3 up{0, 1, 0};
    float zoom = 200;

    D3DXVECTOR3 forward() const { return Unit(look_at); }

    void update(float dt) {
        float yaw = 0, pitch = 0;
        const float k = zoom > 200 ? 0.5f : 1.0f;
        if (const CVMailbox* box = g_commands.mailbox("joystick"))
            for (const CVCommand& message : *box) {
                float x = 0, y = 0;
                int dx = 0, dy = 0;
                ASSERT_EQ(std::sscanf(message.arguments.c_str(), "%f,%f,%d,%d", &x, &y, &dx, &dy),
                          4);
                if (!g_settings.invert)
                    y = -y;
                yaw_rate_ = -16 * k * x;
                pitch_rate_ = -16 * k * y;
                moved_ = true;
                simple_yaw_ = static_cast<float>(dx) * k * -0.0075f;
                simple_pitch_ =
                    static_cast<float>(dy) * k * -0.0075f * (g_settings.invert ? 1.0f : -1.0f);
            }
        if (g_settings.simple_controls) {
            if (moved_) {
                yaw = simple_yaw_;
                pitch = simple_pitch_;
            }
        } else {
            yaw = dt * yaw_rate_ / 9;
            pitch = dt * pitch_rate_ / 9;
        }
        moved_ = false;
        D3DXVECTOR3 f = forward(), side;
        D3DXVec3Cross(&side, &f, &up);
        D3DXMATRIX turn_yaw, turn_pitch, turn;
        D3DXMatrixRotationAxis(&turn_yaw, &up, -yaw);
        D3DXMatrixRotationAxis(&turn_pitch, &side, -pitch);
        D3DXMatrixMultiply(&turn, &turn_yaw, &turn_pitch);
        D3DXVec3TransformNormal(&up, &up, &turn);
        D3DXVec3TransformNormal(&look_at, &look_at, &turn);
        up = Unit(up);
        g_graphics.set_camera({0, 0, 0}, look_at, up, 1.1635528f, 4.0f / 3.0f, 0.5f, 900);
    }

private:
    float yaw_rate_ = 0, pitch_rate_ = 0, simple_yaw_ = 0, simple_pitch_ = 0;
    bool moved_ = false;
};
