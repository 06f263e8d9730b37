// The sound cache: pooled one-shot sounds (explosions, shots, impacts) that any
// object asks for by posting on the mailbox "sound_casher".
//
// A message's command names a pool and its argument is a position, "%f,%f,%f".
// The position is scaled by the pool's factor (far explosions are pulled in so
// that they stay audible) and played on the first voice of the pool that is not
// playing; when every voice plays, the request is dropped. A command that names
// no pool is ignored; missing coordinates count as 0.
//
// All 134 voices are loaded by init(), so a request during a level reads no file.
// The voices belong to the sound engine; the cache only points at them.
#pragma once

#include "Velox/core/VObject.h"

#include <array>
#include <memory>
#include <vector>

class CVSoundCache : public CVObject {
public:
    struct CVPoolInfo {
        const char* command;
        const char* file;
        int voices;
        float position_factor;
    };
    static constexpr int kPoolCount = 11;
    static const std::array<CVPoolInfo, kPoolCount> kPools;

    Status init() override;
    Status update(float dt) override;

    // The voices of pool `index` (in the order of kPools).
    const std::vector<CVSound*>& pool(int index) const { return pools_[index]; }

private:
    std::array<std::vector<CVSound*>, kPoolCount> pools_;
};

// A new sound cache (the game controller's factory).
std::unique_ptr<CVObject> VCreateSoundCache();
