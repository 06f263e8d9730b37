// The shared fighter list: every enemy ship in play and the backdrop's
// occluding objects, for targeting, the radar and the sun's occlusion test.
//
// One process-wide list, g_fighter_list. Who fills and empties it:
//   - the mission appends each ship when it is launched (each flagship when its
//     wave starts); a destroyer appends each drone it launches;
//   - the backdrop appends its occluding objects (list D) when it loads;
//   - the game controller empties it at every level start and end, before the
//     mission and the cameras that own those objects are deleted.
// Ships are never removed when they die: a dead ship is made inactive and stays
// listed until the level ends. remove() exists for owners that delete an object
// earlier.
//
// Entries are not owned. Each entry remembers the object's handle as well, and
// every walk checks it, so an object deleted without being removed is skipped,
// never touched.
//
// "Active and flagged" (what for_each_active visits): the object's active flag
// is set (launched and not dead; an inactive ship is neither drawn nor hit) and
// its general flag is set (the fighters' visible flag; the backdrop's objects
// keep it set). Readers that want dead ships too use for_each.
//
// Walking is safe while the walk's own callbacks change the list: an object
// added during a walk is visited by that walk, a removed one is not visited
// again, and clear() during a walk ends it. Entries are compacted when the
// outermost walk returns.
#pragma once

#include "Velox/core/VObject.h"

#include <cstddef>
#include <functional>
#include <vector>

class CVGameObject;

class CVFighterList {
public:
    // Appends an object once (null and objects already listed are ignored).
    void add(CVGameObject* object);
    void remove(const CVGameObject* object);
    void clear();

    bool contains(const CVGameObject* object) const;
    // Listed objects that still exist (dead ships included).
    std::size_t size() const;

    // Visits every listed object that still exists, in the order added.
    void for_each(const std::function<void(CVGameObject&)>& visit);
    // Visits the objects that are active and flagged (see the header comment).
    void for_each_active(const std::function<void(CVGameObject&)>& visit);

private:
    struct Entry {
        CVGameObject* object;
        VHandle handle;
    };
    bool alive(const Entry& entry) const;
    void compact();

    std::vector<Entry> entries_;
    int walking_ = 0;
    bool dirty_ = false;
};

extern CVFighterList g_fighter_list;
