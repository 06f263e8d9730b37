/*
 * Enters each object in a process-wide table when it is constructed and takes it out when it is
 * destroyed. Handle lookups read that table, so a handle whose object is gone finds nothing. Each
 * object also carries its own table from role names to sounds.
 */
#include "Velox/core/VObject.h"

#include <unordered_map>

namespace {

struct HandleRegistry {
    std::unordered_map<VHandle, CVObject*> live;
    VHandle next = 1;
};

HandleRegistry& Registry() {
    static HandleRegistry* registry = new HandleRegistry; // outlives static objects
    return *registry;
}

} // namespace

CVObject::CVObject() {
    auto& registry = Registry();
    handle_ = registry.next++;
    if (registry.next == 0)
        registry.next = 1; // 0 is never a handle
    registry.live.emplace(handle_, this);
}

CVObject::~CVObject() {
    // Derived destructors have already run, and the handle still resolved during them.
    Registry().live.erase(handle_);
}

Status CVObject::update(float) {
    return S_OK;
}

CVSound* CVObject::sound(std::string_view role) const {
    auto it = sounds_.find(role);
    return it == sounds_.end() ? nullptr : it->second;
}

void CVObject::set_sound(std::string_view role, CVSound* sound) {
    if (!sound) {
        // Found first, then erased by iterator, because C++20 has no erase by string_view key.
        auto it = sounds_.find(role);
        if (it != sounds_.end())
            sounds_.erase(it);
        return;
    }
    auto it = sounds_.find(role);
    if (it == sounds_.end())
        sounds_.emplace(std::string(role), sound);
    else
        it->second = sound;
}

CVObject* VObjectFromHandle(VHandle handle) {
    auto& live = Registry().live;
    auto it = live.find(handle);
    return it == live.end() ? nullptr : it->second;
}
