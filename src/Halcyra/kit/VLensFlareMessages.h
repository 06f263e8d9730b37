// The lens flare's messages: where the sun is on the screen, and whether
// anything stands between the eye and the sun.
//
// Every frame the backdrop (the sky box of the space camera) sends on
// "lensflare" either
//   "inactive" ""                                   the sun cannot be seen, or
//   "position" "%d,%d"                              the sun's screen point, then
//   "check"    "%f,%f,%f,%f,%f,%f,%f"               eye, unit direction from the
//                                                   eye to the sun, distance of
//                                                   the sun from the origin.
// Objects that may hide the sun (the cockpit frame, enemy ships, shots) read
// each "check", cast the ray against themselves and, when it hits, answer with
// "inactive" through VSendLensFlareHidden().
//
// Keep counts: the lens flare is a screen of the screen flow, the first loop
// entity, so it runs before the camera and the ships in the frame. "position"
// and "inactive" are therefore sent with keep 1 (the flare reads them in the
// next frame; a keep-0 message would be swept before it runs), while "check"
// is sent with keep 0: its readers run after the backdrop in the same frame.
#pragma once

#include "Velox/core/VCommand.h"
#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"

#include <string_view>

inline constexpr std::string_view kLensFlareMailbox = "lensflare";

struct CVLensFlareCheck {
    D3DXVECTOR3 eye;
    D3DXVECTOR3 direction; // unit vector from the eye to the sun
    float distance = 0;    // of the sun from the world origin
};

void VSendLensFlarePosition(int x, int y);
void VSendLensFlareCheck(const CVLensFlareCheck& check);
// "inactive": the sun is hidden (or off screen) this frame.
void VSendLensFlareHidden();

// A "check" message: seven finite numbers, else a negative status.
Status VParseLensFlareCheck(const CVCommand& message, CVLensFlareCheck& check);
// A "position" message: two integers, else a negative status.
Status VParseLensFlarePosition(const CVCommand& message, int& x, int& y);
