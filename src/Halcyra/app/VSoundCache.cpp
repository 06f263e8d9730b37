/*
 * Fills pools of sound voices once and then, on update, turns the messages waiting in a mailbox
 * into positioned one-shot sounds. init() has to run first, since requests are served from the
 * loaded voices alone. The pool table drives both steps: one index ties a command to its voices
 * and its distance factor.
 */
#include "Halcyra/app/VSoundCache.h"

#include "Velox/audio/VAudio.h"
#include "Velox/audio/VSound.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VNumber.h"

#include <cstdlib>

// Pools in the order they are filled and searched. The destroyer explosion
// borrows the flagship's sample; its voices are separate buffers all the same.
const std::array<CVSoundCache::CVPoolInfo, CVSoundCache::kPoolCount> CVSoundCache::kPools = {{
    {"destroyer_exp", "flagship_exp.wav", 4, 0.15f},
    {"fighter_exp", "fighter_exp.wav", 4, 0.15f},
    {"flagship_exp", "flagship_exp.wav", 2, 0.05f},
    {"bonus_exp", "exp2_bonus.wav", 4, 0.5f},
    {"enemy_beam", "enemy_beam_laser.wav", 20, 1.0f},
    {"enemy_laser", "enemy_laser.wav", 20, 1.0f},
    {"laser", "laser.wav", 10, 1.0f},
    {"beam_laser", "beam_laser.wav", 10, 1.0f},
    {"enemy_beam_exp", "laser_exp.wav", 30, 1.0f},
    {"enemy_rocket", "ioncannon.wav", 20, 1.0f},
    {"enemy_rocket_exp", "rocket_exp.wav", 10, 1.0f},
}};

Status CVSoundCache::init() {
    // Emptying the pools first keeps a repeated init() from adding a second set of voices.
    for (auto& pool : pools_)
        pool.clear();
    for (int i = 0; i < kPoolCount; ++i)
        for (int voice = 0; voice < kPools[i].voices; ++voice)
            pools_[i].push_back(g_audio.get_sound(kPools[i].file, 1, true));
    return S_OK;
}

Status CVSoundCache::update(float) {
    const CVMailbox* box = g_commands.mailbox("sound_casher");
    if (!box)
        return S_OK;
    for (const CVCommand& request : *box) {
        int index = 0;
        // A linear search; ending at kPoolCount means that no pool has this command.
        while (index < kPoolCount && request.command != kPools[index].command)
            ++index;
        if (index == kPoolCount)
            continue;
        std::vector<std::string> parts = SplitArguments(request.arguments);
        float xyz[3] = {};
        for (std::size_t i = 0; i < 3 && i < parts.size(); ++i)
            xyz[i] = VReadFloat(parts[i]);
        // For "destroyer_exp" at 100,0,200 the factor 0.15 gives the position 15,0,30.
        float factor = kPools[index].position_factor;
        D3DXVECTOR3 position(xyz[0] * factor, xyz[1] * factor, xyz[2] * factor);
        for (CVSound* voice : pools_[index]) {
            if (voice->is_playing())
                continue;
            // The position is set before play(), so the voice does not start at the place of its
            // previous sound.
            g_audio.set_sound_position(voice, position, D3DXVECTOR3(0, 0, 0));
            voice->play(false);
            break;
        }
    }
    return S_OK;
}

std::unique_ptr<CVObject> VCreateSoundCache() {
    return std::make_unique<CVSoundCache>();
}
