/*
 * Turns mailbox messages into typed records and keeps them between reads. Each accessor owns one
 * static board, made on its first call with a mailbox name and a parser. A read checks the bus
 * generation, parses only the messages not yet seen, and returns the board's own vector.
 */
#include "Halcyra/kit/VShotBoard.h"

#include "Halcyra/kit/VMessageFields.h"

#include <cstdint>
#include <string_view>

namespace {

template <class Record> class CVShotBoard {
public:
    using Parse = Status (*)(const CVCommand&, Record&);
    CVShotBoard(std::string_view mailbox, Parse parse) : mailbox_(mailbox), parse_(parse) {}

    const std::vector<Record>& read() {
        // Without a box the lookup is repeated at each read, so a mailbox that appears later is
        // found. A box pointer is not used again once the generation has changed.
        if (generation_ != g_commands.generation() || !box_) {
            generation_ = g_commands.generation();
            box_ = g_commands.mailbox(mailbox_);
            records_.clear();
            parsed_ = 0;
        }
        if (!box_)
            return records_;
        // Counts messages, not records: after three messages with one malformed, parsed_ is 3 and
        // records_ holds 2.
        for (; parsed_ < box_->size(); ++parsed_) {
            Record record;
            if (Succeeded(parse_((*box_)[parsed_], record)))
                records_.push_back(record);
        }
        return records_;
    }

private:
    std::string_view mailbox_;
    Parse parse_;
    std::uint64_t generation_ = 0;
    const CVMailbox* box_ = nullptr;
    std::size_t parsed_ = 0; // messages of the mailbox read so far
    std::vector<Record> records_;
};

// Adds the trace but passes the failure on, so the board still drops the message.
Status ParseTracedEnemyShot(const CVCommand& message, CVEnemyShot& shot) {
    Status status = VParseEnemyShot(message, shot);
    if (Failed(status))
        VTraceBadValue("enemy shot", message.command);
    return status;
}

} // namespace

Status VParseLaserAim(const CVCommand& message, CVLaserAim& aim) {
    const std::vector<std::string> fields = SplitArguments(message.command);
    float f[4];
    // The exact count matters because VParseFloatFields only notices missing fields, not extra
    // ones. `aim` is written only after every field has passed.
    if (fields.size() != 4 || !VParseFloatFields(fields, 0, f, 4))
        return E_INVALIDARG;
    aim = {{f[0], f[1], f[2]}, f[3]};
    return S_OK;
}

Status VParseRocketAim(const CVCommand& message, CVRocketAim& aim) {
    const std::vector<std::string> fields = SplitArguments(message.command);
    float f[7];
    if (fields.size() != 7 || !VParseFloatFields(fields, 0, f, 7))
        return E_INVALIDARG;
    aim = {{f[0], f[1], f[2]}, {f[3], f[4], f[5]}, f[6]};
    return S_OK;
}

const std::vector<CVLaserShot>& VLaserShots() {
    static CVShotBoard<CVLaserShot> board(kLasersMailbox, VParseLaserShot);
    return board.read();
}

const std::vector<CVEnemyShot>& VEnemyShots() {
    static CVShotBoard<CVEnemyShot> board(kEnemyLasersMailbox, ParseTracedEnemyShot);
    return board.read();
}

const std::vector<CVLaserAim>& VLaserAims() {
    static CVShotBoard<CVLaserAim> board("fighter_target", VParseLaserAim);
    return board.read();
}

const std::vector<CVRocketAim>& VRocketAims() {
    static CVShotBoard<CVRocketAim> board("fighter_target2", VParseRocketAim);
    return board.read();
}
