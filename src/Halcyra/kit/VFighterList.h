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
//
// first_near() answers "the first listed object near this point" without a walk
// of the whole list: it keeps a grid of the positions, built at its first call
// in a frame of the bus (CVCommandManager::generation). Ships move while the
// frame runs, so the grid is searched with a margin of one and a half times the
// farthest any object moved between the last two builds, and every candidate
// is tested at its current position; objects added since the last build (whose
// move is not known yet) are tested one by one. Its answer is the walk's: the
// first in the order added.
#pragma once

#include "Velox/core/VMath.h"
#include "Velox/core/VObject.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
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

    // The first active and flagged object in the order added, other than
    // `self`, whose position lies within `range` of `at` and that `accept`
    // takes; null when there is none. `accept` must not change the list.
    CVGameObject* first_near(const D3DXVECTOR3& at, float range, const CVGameObject* self,
                             const std::function<bool(CVGameObject&)>& accept);

private:
    struct Entry {
        CVGameObject* object;
        VHandle handle;
    };
    bool alive(const Entry& entry) const;
    void compact();
    void build_grid();
    static std::uint64_t CellKey(int x, int y, int z);

    std::vector<Entry> entries_;
    std::unordered_map<const CVGameObject*, VHandle> listed_; // what contains() asks
    int walking_ = 0;
    bool dirty_ = false;

    // The grid of first_near(): entry indices by cell, for the first
    // grid_entries_ entries, with their positions at the build.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> grid_;
    std::vector<std::uint32_t> grid_strays_; // tested at every search (new or not finite)
    std::vector<D3DXVECTOR3> grid_positions_;
    std::size_t grid_entries_ = 0;
    std::uint64_t grid_generation_ = 0;
    bool grid_valid_ = false;
    float grid_margin_ = 0;
    std::vector<std::uint32_t> candidates_;
};

extern CVFighterList g_fighter_list;
