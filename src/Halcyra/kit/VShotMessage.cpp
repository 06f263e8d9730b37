/*
 * Turns shots and the replies to them into mailbox text and back. Senders format their values and
 * publish them through g_commands; parsers split the same text, check it and return a negative
 * status when it does not fit. Each parser fills a local struct and copies it out only when the
 * whole message is valid, so on failure the caller's struct stays as it was. Writer and parser
 * share a field order, so a change to one needs the same change to the other.
 */
#include "Halcyra/kit/VShotMessage.h"

#include "Halcyra/kit/VMessageFields.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// The index is the shot type or shooter kind, so the order must follow the VSHOT_* and VSHOOTER_*
// constants.
constexpr std::string_view kFighterHit[] = {"fighter_hit0", "fighter_hit1", "fighter_hit2"};
constexpr std::string_view kCeaseFire[] = {"cease_fire0", "cease_fire1", "cease_fire2"};
constexpr std::string_view kReverseFire[] = {"reverse_fire0", "reverse_fire1", "reverse_fire2"};
constexpr std::string_view kReflectedArgument = "-1";
constexpr std::string_view kMirrorArgument = "-0";

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // vsnprintf uses up the va_list it is given, so the measuring pass runs on a copy and `args`
    // is still fresh for the writing pass.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative length, vsnprintf's error result, gives an empty string. The + 1 below covers the
    // terminator, which lands on the string's own closing null.
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

std::string PointText(const D3DXVECTOR3& p) {
    return Format("%f,%f,%f", p.x, p.y, p.z);
}

// Maps -1, the kind of a shake probe, and other indices outside 0 .. 2 to an empty view, which the
// reply senders take as "send nothing".
std::string_view Pick(const std::string_view (&names)[3], int index) {
    return index >= 0 && index < 3 ? names[index] : std::string_view();
}

// A shot number as "%d" writes it for a number >= 0: digits only, so that "-0"
// and "+1" never name a shot.
bool ParseShotNumber(std::string_view text, int& out) {
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    return VParseIntInRange(text, 0, 0x7FFFFFFF, out);
}

bool ParseVector(const std::vector<std::string>& fields, std::size_t first, D3DXVECTOR3& out) {
    float v[3];
    if (!VParseFloatFields(fields, first, v, 3))
        return false;
    out = {v[0], v[1], v[2]};
    return true;
}

} // namespace

std::string VShotNumberText(int number) {
    return Format("%d", number);
}

std::string VFormatLaserShot(const CVLaserShot& shot) {
    // A player's shot with type 2 and number 7 has field 8 "2" and argument "7"; a mirror shot
    // with number 7 has field 8 "7", because its argument "-0" is taken by the source.
    int field8 = shot.source == VShotSource::Player ? shot.type : shot.number;
    return Format("%f,%f,%f,%f,%f,%f,%f,%f,%d", shot.origin.x, shot.origin.y, shot.origin.z,
                  shot.direction.x, shot.direction.y, shot.direction.z, shot.damage, shot.length,
                  field8);
}

void VSendLaserShot(const CVLaserShot& shot) {
    switch (shot.source) {
    case VShotSource::Player:
        g_commands.send(kLasersMailbox, VFormatLaserShot(shot), VShotNumberText(shot.number), 0);
        break;
    case VShotSource::ReflectedLaser:
        g_commands.send(kLasersMailbox, VFormatLaserShot(shot), kReflectedArgument, 1);
        break;
    case VShotSource::Mirror:
        g_commands.send(kLasersMailbox, VFormatLaserShot(shot), kMirrorArgument, 1);
        break;
    }
}

void VSendTurnedShot(VShotSource source, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                     float damage, float length, int number) {
    CVLaserShot shot;
    shot.origin = origin;
    shot.direction = direction;
    shot.damage = damage;
    shot.length = length;
    shot.source = source;
    // `source` must be ReflectedLaser or Mirror: then field 8 carries `number` and this -1 stays
    // out of the text. With Player the -1 would be written as the type, and VParseLaserShot would
    // reject the message.
    shot.type = -1;
    shot.number = number;
    VSendLaserShot(shot);
}

Status VParseLaserShot(const CVCommand& message, CVLaserShot& shot) {
    const std::vector<std::string> fields = SplitArguments(message.command);
    if (fields.size() != 9)
        return E_INVALIDARG;
    CVLaserShot parsed;
    float values[2];
    int field8 = 0;
    if (!ParseVector(fields, 0, parsed.origin) || !ParseVector(fields, 3, parsed.direction) ||
        !VParseFloatFields(fields, 6, values, 2) || !VParseInt(fields[8], field8))
        return E_INVALIDARG;
    parsed.damage = values[0];
    parsed.length = values[1];
    const std::string& argument = message.arguments;
    // The argument decides what field 8 means, so it is compared before field 8 is range-checked.
    // With field 8 = 5, argument "-1" gives a reflected laser numbered 5, while argument "12"
    // fails because 5 is no shot type.
    if (argument == kReflectedArgument || argument == kMirrorArgument) {
        parsed.source =
            argument == kReflectedArgument ? VShotSource::ReflectedLaser : VShotSource::Mirror;
        parsed.type = -1;
        parsed.number = field8;
        if (field8 < 0)
            return E_INVALIDARG;
    } else {
        parsed.source = VShotSource::Player;
        parsed.type = field8;
        if (field8 < VSHOT_BOLT || field8 > VSHOT_BEAM || !ParseShotNumber(argument, parsed.number))
            return E_INVALIDARG;
    }
    shot = parsed;
    return S_OK;
}

std::string_view VHitReplyMailbox(const CVLaserShot& shot) {
    switch (shot.source) {
    case VShotSource::ReflectedLaser:
        return kCeaseFire[VSHOOTER_LASER];
    case VShotSource::Mirror:
        return kCeaseFire[VSHOOTER_BEAM];
    case VShotSource::Player:
        break;
    }
    // A player's shot leaves the switch and is answered by its type; a type outside 0 .. 2 yields
    // an empty name.
    return VFighterHitMailbox(shot.type);
}

void VSendHitReply(const CVLaserShot& shot, const D3DXVECTOR3& point) {
    std::string_view mailbox = VHitReplyMailbox(shot);
    if (mailbox.empty())
        return; // not a shot any sender writes
    int keep = shot.source == VShotSource::Player ? 1 : 0;
    g_commands.send(mailbox, VShotNumberText(shot.number), PointText(point), keep);
}

void VSendEnemyShot(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float damage, int number,
                    int kind) {
    g_commands.send(kEnemyLasersMailbox,
                    Format("%f,%f,%f,%f,%f,%f,%f,%d,%d", start.x, start.y, start.z, end.x, end.y,
                           end.z, damage, number, kind),
                    "1", 1);
}

void VSendShakeProbe(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float damage, int number) {
    g_commands.send(kEnemyLasersMailbox,
                    Format("%f,%f,%f,%f,%f,%f,%f,%d", start.x, start.y, start.z, end.x, end.y,
                           end.z, damage, number),
                    "0", 1);
}

Status VParseEnemyShot(const CVCommand& message, CVEnemyShot& shot) {
    const std::vector<std::string> fields = SplitArguments(message.command);
    CVEnemyShot parsed;
    if (message.arguments == "1") {
        parsed.hurts = true;
        // Only hurting shots name a kind. For probes `kind` keeps its default -1, which later
        // makes VSendShotStop send nothing.
        if (fields.size() != 9 ||
            !VParseIntInRange(fields[8], VSHOOTER_BEAM, VSHOOTER_ROCKET, parsed.kind))
            return E_INVALIDARG;
    } else if (message.arguments == "0") {
        // Probes carry eight fields; a ninth, when present, is not read.
        if (fields.size() != 8 && fields.size() != 9)
            return E_INVALIDARG;
    } else {
        return E_INVALIDARG;
    }
    // Both branches have ensured at least eight fields, so 0 .. 7 exist here. A negative shot
    // number is refused, as the reply parser accepts only digits.
    if (!ParseVector(fields, 0, parsed.start) || !ParseVector(fields, 3, parsed.end) ||
        !VParseFloat(fields[6], parsed.damage) ||
        !VParseIntInRange(fields[7], 0, 0x7FFFFFFF, parsed.number))
        return E_INVALIDARG;
    shot = parsed;
    return S_OK;
}

std::string_view VFighterHitMailbox(int shot_type) {
    return Pick(kFighterHit, shot_type);
}

std::string_view VCeaseFireMailbox(int shooter_kind) {
    return Pick(kCeaseFire, shooter_kind);
}

std::string_view VReverseFireMailbox(int shooter_kind) {
    return Pick(kReverseFire, shooter_kind);
}

void VSendShotStop(const CVEnemyShot& shot, bool reverse, const D3DXVECTOR3& point) {
    std::string_view mailbox =
        reverse ? VReverseFireMailbox(shot.kind) : VCeaseFireMailbox(shot.kind);
    if (mailbox.empty())
        return; // probes and unknown kinds are never answered
    // Kind 2 and number 41 with `reverse` set give mailbox "reverse_fire2" and command "41".
    g_commands.send(mailbox, VShotNumberText(shot.number), PointText(point), 0);
}

Status VParseShotReply(const CVCommand& message, CVShotReply& reply) {
    CVShotReply parsed;
    if (!ParseShotNumber(message.command, parsed.number))
        return E_INVALIDARG;
    const std::vector<std::string> fields = SplitArguments(message.arguments);
    // No fields means a reply without a point: it is still valid, and `point` has meaning only
    // when has_point is true.
    if (!fields.empty()) {
        if (fields.size() != 3 || !ParseVector(fields, 0, parsed.point))
            return E_INVALIDARG;
        parsed.has_point = true;
    }
    reply = parsed;
    return S_OK;
}
