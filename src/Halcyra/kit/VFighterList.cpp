#include "Halcyra/kit/VFighterList.h"

#include "Velox/scene/VGameObject.h"

#include <algorithm>

CVFighterList g_fighter_list;

bool CVFighterList::alive(const Entry& entry) const {
    return entry.object && VObjectFromHandle(entry.handle) == entry.object;
}

void CVFighterList::add(CVGameObject* object) {
    if (!object || contains(object))
        return;
    entries_.push_back({object, object->handle()});
}

void CVFighterList::remove(const CVGameObject* object) {
    for (Entry& entry : entries_)
        if (entry.object == object) {
            entry.object = nullptr;
            dirty_ = true;
        }
    if (walking_ == 0)
        compact();
}

void CVFighterList::clear() {
    if (walking_ == 0) {
        entries_.clear();
        dirty_ = false;
        return;
    }
    for (Entry& entry : entries_)
        entry.object = nullptr;
    dirty_ = true;
}

bool CVFighterList::contains(const CVGameObject* object) const {
    return object && std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
               return entry.object == object && alive(entry);
           });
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
    std::erase_if(entries_, [&](const Entry& entry) { return !alive(entry); });
    dirty_ = false;
}
