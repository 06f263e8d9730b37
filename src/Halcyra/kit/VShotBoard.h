// The shots of the frame, each mailbox parsed once.
//
// Every enemy ship, every bonus capsule, the player's weapons and ship and the
// autopilot read the same four mailboxes every frame: "lasers" and
// "enemy_lasers" (formats in VShotMessage.h) and the aiming rays:
//   "fighter_target"   the lasers' ray, command "%f,%f,%f,%f": origin and
//                      length; it is cast along the view direction
//   "fighter_target2"  the rockets' ray, command "%f,%f,%f,%f,%f,%f,%f": origin,
//                      direction and length
// A board turns one mailbox into typed records once, and every reader walks
// those instead of splitting the texts again. The messages themselves are
// unchanged: the bus still carries them for any other reader.
//
// A board follows the bus exactly. A read first parses the messages sent since
// the last read, and starts over when the bus was swept or cleared since
// (CVCommandManager::generation), so a reader sees what the mailbox holds at
// that moment, in its order. Messages that do not parse are left out, as every
// reader skipped them; a bad "enemy_lasers" message is traced once
// (VTraceBadValue, "enemy shot").
//
// Rules of use: a walk during which something may send to the same mailbox (a
// hit that turns a shot back) goes by index and reads the board again at every
// step, as a walk of the bus does; a reference into a board is valid until the
// next read of that board.
#pragma once

#include "Halcyra/kit/VShotMessage.h"

#include "Velox/core/VMath.h"

#include <vector>

// One message of "fighter_target".
struct CVLaserAim {
    D3DXVECTOR3 origin;
    float length = 0;
};

// One message of "fighter_target2".
struct CVRocketAim {
    D3DXVECTOR3 origin;
    D3DXVECTOR3 direction; // as written
    float length = 0;
};

const std::vector<CVLaserShot>& VLaserShots();
const std::vector<CVEnemyShot>& VEnemyShots();
const std::vector<CVLaserAim>& VLaserAims();
const std::vector<CVRocketAim>& VRocketAims();

// The aiming rays' texts, parsed strictly (four and seven finite numbers).
Status VParseLaserAim(const CVCommand& message, CVLaserAim& aim);
Status VParseRocketAim(const CVCommand& message, CVRocketAim& aim);
