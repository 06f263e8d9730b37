// Shot messages: how a shot announces itself to what it may hit, and how the
// one that is hit answers. Weapons and enemies both write and read them through
// this module, so the text formats live in one place.
//
// "lasers" (shots that hurt enemies), command = nine fields
//   "%f,%f,%f,%f,%f,%f,%f,%f,%d": origin, direction, damage, length, field 8;
//   argument = who fired it:
//     the player's shot number ("%d")  field 8 = shot type: 0 bolt, 1 rocket, 2 beam
//     "-1"                             a reflected enemy laser; field 8 = its shot number
//     "-0"                             a mirror beam or rocket; field 8 = its shot number
//   The argument is compared as text: read as a number "-0" would be shot 0.
//   The player's shots are sent with keep 0 (every reader runs later in the same
//   frame, so a shot is tested once per frame); reflected and mirror shots with
//   keep 1.
// "enemy_lasers" (shots that hurt the player), command = nine fields
//   "%f,%f,%f,%f,%f,%f,%f,%d,%d": segment start, segment end, damage, shot
//   number, shooter kind (0 beam, 1 laser, 2 rocket); argument "1"; keep 1.
//   Shake probes of explosions and debris carry eight fields (no shooter kind)
//   and the argument "0": they never hurt and are never blocked.
//
// Replies (command = the shot's number, argument = hit point "%f,%f,%f"):
//   - a player's shot is answered on "fighter_hit" + its type, keep 1;
//   - a reflected laser on "cease_fire1", a mirror shot on "cease_fire0", keep 0.
//     Every ship and capsule answers this way (VSendHitReply picks the mailbox):
//     answering a reflected or mirror shot on "fighter_hit" + field 8 would put
//     an engine-wide shot number into a mailbox name, and numbers 0 .. 2 would
//     stop the player's own bolts, rockets or beams;
//   - the player's ship answers an enemy shot on "cease_fire" or "reverse_fire"
//     + the shooter kind (VSendShotStop), keep 0.
//
// Parsing never trusts the text: a message with missing or extra fields, a
// field that is not a finite number, a type or kind out of range or an unknown
// argument parses as invalid (negative status) and the reader skips it.
#pragma once

#include "Velox/core/VCommand.h"
#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kLasersMailbox = "lasers";
inline constexpr std::string_view kEnemyLasersMailbox = "enemy_lasers";

// Shot types of the player's shots (field 8, and the digit of "fighter_hit").
constexpr int VSHOT_BOLT = 0;
constexpr int VSHOT_ROCKET = 1;
constexpr int VSHOT_BEAM = 2;
// Shooter kinds of enemy shots (the digit of "cease_fire" / "reverse_fire").
constexpr int VSHOOTER_BEAM = 0;
constexpr int VSHOOTER_LASER = 1;
constexpr int VSHOOTER_ROCKET = 2;

enum class VShotSource : std::uint8_t {
    Player,         // argument: the player's shot number
    ReflectedLaser, // argument "-1"
    Mirror,         // argument "-0"
};

// One message of "lasers".
struct CVLaserShot {
    D3DXVECTOR3 origin;
    D3DXVECTOR3 direction; // as written; the game's senders write unit vectors
    float damage = 0;
    float length = 0;
    VShotSource source = VShotSource::Player;
    int type = VSHOT_BOLT; // the player's shots only (VSHOT_*); -1 for the others
    int number = 0;        // the player's shot number, or the enemy shot's number
};

// The command text of a shot (nine fields).
std::string VFormatLaserShot(const CVLaserShot& shot);
// Publishes the shot on "lasers" with the argument and keep of its source.
void VSendLaserShot(const CVLaserShot& shot);
Status VParseLaserShot(const CVCommand& message, CVLaserShot& shot);
// An enemy shot turned against the enemies (a reflected bolt or a mirror's
// beam or rocket: `source` ReflectedLaser or Mirror, shot type -1), published
// on "lasers" with the enemy shot's number.
void VSendTurnedShot(VShotSource source, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                     float damage, float length, int number);

// "fighter_hit0/1/2" for a player's shot, "cease_fire1" / "cease_fire0" for a
// reflected / mirror shot.
std::string_view VHitReplyMailbox(const CVLaserShot& shot);
// Answers a hit at `point` on the mailbox above (see the header comment).
void VSendHitReply(const CVLaserShot& shot, const D3DXVECTOR3& point);

// One message of "enemy_lasers".
struct CVEnemyShot {
    D3DXVECTOR3 start;
    D3DXVECTOR3 end;
    float damage = 0;
    int number = 0;
    int kind = -1;      // VSHOOTER_*; -1 for a shake probe
    bool hurts = false; // argument "1"
};

// A hurting shot: nine fields, argument "1", keep 1.
void VSendEnemyShot(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float damage, int number,
                    int kind);
// A shake probe of an explosion or of debris: eight fields, argument "0", keep 1.
void VSendShakeProbe(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float damage, int number);
Status VParseEnemyShot(const CVCommand& message, CVEnemyShot& shot);

// "fighter_hit0" .. "fighter_hit2", "cease_fire0" .. "cease_fire2",
// "reverse_fire0" .. "reverse_fire2"; empty for a number out of range.
std::string_view VFighterHitMailbox(int shot_type);
std::string_view VCeaseFireMailbox(int shooter_kind);
std::string_view VReverseFireMailbox(int shooter_kind);
// The player's ship stops (or, with `reverse`, turns back) an enemy shot at `point`.
void VSendShotStop(const CVEnemyShot& shot, bool reverse, const D3DXVECTOR3& point);

// A reply read by the shot it names: the command is exactly the shot number
// written with "%d". With a hit point ("%f,%f,%f") in the argument, `point` is
// set and `has_point` is true; an empty argument gives no point. A command that
// is not a number, or an argument that is neither empty nor a point, is invalid.
struct CVShotReply {
    int number = 0;
    bool has_point = false;
    D3DXVECTOR3 point;
};
Status VParseShotReply(const CVCommand& message, CVShotReply& reply);

// The text that names a shot in a reply: "%d" of the number.
std::string VShotNumberText(int number);
