#include "Halcyra/kit/VFighterList.h"

#include "Velox/scene/VGameObject.h"

#include "Velox/core/VCommand.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kCell = 64.0f;          // the grid's cell side
constexpr float kGridReach = 2 * kCell; // farther searches walk the list instead
constexpr float kMarginFactor = 1.5f;   // of the farthest move between two builds
constexpr float kMarginSlack = 1.0f;
// Up to this many listed objects a search walks them all: cheaper than a grid.
constexpr std::size_t kGridFrom = 64;

// For finite values; positions out of any play area share the outermost cells.
int CellOf(float v) {
    return static_cast<int>(std::floor(std::clamp(v, -1e6f, 1e6f) / kCell));
}

} // namespace

CVFighterList g_fighter_list;

bool CVFighterList::alive(const Entry& entry) const {
    return entry.object && VObjectFromHandle(entry.handle) == entry.object;
}

void CVFighterList::add(CVGameObject* object) {
    if (!object || contains(object))
        return;
    entries_.push_back({object, object->handle()});
    listed_[object] = object->handle();
}

void CVFighterList::remove(const CVGameObject* object) {
    for (Entry& entry : entries_)
        if (entry.object == object) {
            entry.object = nullptr;
            dirty_ = true;
        }
    listed_.erase(object);
    if (walking_ == 0)
        compact();
}

void CVFighterList::clear() {
    listed_.clear();
    grid_valid_ = false;
    if (walking_ == 0) {
        entries_.clear();
        grid_positions_.clear(); // the next objects have no move behind them
        dirty_ = false;
        return;
    }
    for (Entry& entry : entries_)
        entry.object = nullptr;
    dirty_ = true;
}

bool CVFighterList::contains(const CVGameObject* object) const {
    auto it = object ? listed_.find(object) : listed_.end();
    return it != listed_.end() && VObjectFromHandle(it->second) == object;
}

std::size_t CVFighterList::size() const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [&](const Entry& entry) { return alive(entry); }));
}

void CVFighterList::for_each(const std::function<void(CVGameObject&)>& visit) {
    ++walking_;
    // By index, re-reading the size: entries appended by `visit` are visited too.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry entry = entries_[i];
        if (alive(entry))
            visit(*entry.object);
    }
    if (--walking_ == 0 && dirty_)
        compact();
}

void CVFighterList::for_each_active(const std::function<void(CVGameObject&)>& visit) {
    for_each([&](CVGameObject& object) {
        if (object.active() && object.general)
            visit(object);
    });
}

void CVFighterList::compact() {
    for (const Entry& entry : entries_) {
        // A dead object's entry leaves the index, unless its address has been
        // listed again for a new object since.
        auto it = entry.object ? listed_.find(entry.object) : listed_.end();
        if (it != listed_.end() && it->second == entry.handle && !alive(entry))
            listed_.erase(it);
    }
    // The positions of the last build move with their entries, so the next
    // build still knows how far each object went.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!alive(entries_[i]))
            continue;
        if (i < grid_positions_.size())
            grid_positions_[kept] = grid_positions_[i];
        entries_[kept++] = entries_[i];
    }
    entries_.resize(kept);
    grid_positions_.resize(std::min(grid_positions_.size(), kept));
    dirty_ = false;
    grid_valid_ = false;
}

std::uint64_t CVFighterList::CellKey(int x, int y, int z) {
    auto part = [](int v) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)) & 0x1FFFFF;
    };
    return part(x) << 42 | part(y) << 21 | part(z);
}

void CVFighterList::build_grid() {
    float moved = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!alive(entries_[i]))
            continue;
        const D3DXVECTOR3& now = entries_[i].object->position;
        if (i < grid_positions_.size()) {
            const D3DXVECTOR3 step = now - grid_positions_[i];
            const float length = D3DXVec3Length(&step);
            moved = std::isfinite(length) ? std::max(moved, length) : kGridReach;
        }
    }
    grid_margin_ = moved * kMarginFactor + kMarginSlack;
    // The cells' lists are kept for the next build (their memory with them),
    // unless cells left empty pile up.
    if (grid_.size() > 4 * entries_.size())
        grid_.clear();
    for (auto& [key, cell] : grid_)
        cell.clear();
    grid_strays_.clear();
    const std::size_t known = grid_positions_.size();
    grid_positions_.resize(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!alive(entries_[i]))
            continue;
        const D3DXVECTOR3& p = entries_[i].object->position;
        grid_positions_[i] = p;
        // An object first seen now has no move to go by: it is tested wherever it is.
        if (i < known && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
            grid_[CellKey(CellOf(p.x), CellOf(p.y), CellOf(p.z))].push_back(
                static_cast<std::uint32_t>(i));
        else
            grid_strays_.push_back(static_cast<std::uint32_t>(i));
    }
    grid_entries_ = entries_.size();
    grid_generation_ = g_commands.generation();
    grid_valid_ = true;
}

CVGameObject* CVFighterList::first_near(const D3DXVECTOR3& at, float range,
                                        const CVGameObject* self,
                                        const std::function<bool(CVGameObject&)>& accept) {
    const bool small = entries_.size() <= kGridFrom;
    if (!small && (!grid_valid_ || grid_generation_ != g_commands.generation()))
        build_grid();
    // The walk's test: a distance that is not more than the range (NaN passes).
    auto near = [&](std::size_t i) {
        const Entry& entry = entries_[i];
        if (!alive(entry) || entry.object == self || !entry.object->active() ||
            !entry.object->general)
            return false;
        const D3DXVECTOR3 offset = entry.object->position - at;
        return !(D3DXVec3LengthSq(&offset) > range * range);
    };
    const float reach = small ? range : range + grid_margin_;
    const bool finite = std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z);
    if (small || reach > kGridReach || !finite) {
        // In order, up to the first that is near and taken.
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (near(i) && accept(*entries_[i].object))
                return entries_[i].object;
        return nullptr;
    }
    candidates_.clear();
    {
        for (int x = CellOf(at.x - reach); x <= CellOf(at.x + reach); ++x)
            for (int y = CellOf(at.y - reach); y <= CellOf(at.y + reach); ++y)
                for (int z = CellOf(at.z - reach); z <= CellOf(at.z + reach); ++z) {
                    auto cell = grid_.find(CellKey(x, y, z));
                    if (cell == grid_.end())
                        continue;
                    for (std::uint32_t i : cell->second)
                        if (near(i))
                            candidates_.push_back(i);
                }
        for (std::uint32_t i : grid_strays_)
            if (near(i))
                candidates_.push_back(i);
        for (std::size_t i = grid_entries_; i < entries_.size(); ++i)
            if (near(i))
                candidates_.push_back(static_cast<std::uint32_t>(i));
        std::sort(candidates_.begin(), candidates_.end());
    }
    for (std::uint32_t i : candidates_)
        if (accept(*entries_[i].object))
            return entries_[i].object;
    return nullptr;
}
