// The bonus manager (mailbox "bonus"): capsules dropped where enemies die,
// collected by shooting them, and the effects they bring. It is a part of the
// mission, which starts it, hands it the mission's bonus table and updates it
// every frame with the mission's (capped) frame time.
//
//   start()             loads the fifteen capsule models and fills a pool of
//                       capsules per kind (nothing is loaded during play; a
//                       drop that finds its kind's pool empty drops nothing);
//   set_table(...)      the kinds and chances in order, and the drop chance;
//   update(dt)          drops ("bonus" "new" x,y,z), capsule ageing, hits by
//                       the player's shots ("lasers"), expiry after 15 s, the
//                       spin, the radar and display reports, and the effect
//                       list with the two time bonuses.
//
// A drop: a roll below the drop chance, at least 20 units from the player,
// then a walk of the table (chances summed in order) picks the kind. Capsules
// can be shot after 1 s of age; collecting one sends its effect (the table in
// VBonuses.cpp), the score 5 and a small explosion, and puts a 20 s entry at
// the front of the effect list. The two time bonuses ramp the time scale
// (TimeUp to 2.0, TimeDown to 0.5) under a tinted motion blur while their
// entry runs. Capsules age with the unscaled frame time; nothing ages or counts
// down while the game is paused.
#pragma once

#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"

#include <array>
#include <deque>
#include <memory>
#include <vector>

class CVGameObject;
struct CVLaserShot;

class CVBonuses {
public:
    static constexpr int kPoolSize = 8;         // capsules of one kind alive at once
    static constexpr float kArmAge = 1.0f;      // shots pass through before this age
    static constexpr float kLifetime = 15.0f;   // seconds before a capsule expires
    static constexpr float kEffectTime = 20.0f; // seconds of an effect entry
    static constexpr float kMinDropDistance = 20.0f;

    CVBonuses();
    ~CVBonuses();
    CVBonuses(const CVBonuses&) = delete;
    CVBonuses& operator=(const CVBonuses&) = delete;

    Status start();
    void set_table(std::vector<int> kinds, std::vector<float> chances, float drop_chance);
    Status update(float dt);

    struct Capsule {
        CVGameObject* object;
        float age;
        int kind;
    };
    struct Effect {
        float remaining;
        int kind;
    };
    const std::vector<Capsule>& capsules() const { return capsules_; }
    const std::deque<Effect>& effects() const { return effects_; }
    float drop_chance() const { return drop_chance_; }
    const std::vector<int>& table_kinds() const { return kinds_; }
    const std::vector<float>& table_chances() const { return chances_; }

    // The kind a table walk gives for a roll r2 in [0, 1], or -1 for none.
    int pick_kind(float r2) const;
    // Test hook: drops a capsule of a kind at a place, as a successful roll would.
    bool drop_kind(int kind, const D3DXVECTOR3& position);

private:
    void read_drops();
    Status update_capsules(float dt);
    bool hit_by_shot(const Capsule& capsule, const CVLaserShot& shot, D3DXVECTOR3& point) const;
    void collect(std::size_t index);
    void remove(std::size_t index);
    void report(const Capsule& capsule) const;
    void update_effects();

    struct Pool {
        std::unique_ptr<CVGameObject> model;
        std::array<std::unique_ptr<CVGameObject>, kPoolSize> capsules;
        std::array<bool, kPoolSize> used{};
    };
    std::vector<Pool> pools_;
    std::vector<Capsule> capsules_;
    std::deque<Effect> effects_;
    std::vector<int> kinds_;
    std::vector<float> chances_;
    float drop_chance_ = 0;
};
