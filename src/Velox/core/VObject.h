// The entity base of every object that lives across frames.
//
// A CVObject is initialised once by its owner and updated every frame with the
// scaled frame time. Objects never call each other to report events: they read
// and write mailboxes of the command bus in update().
//
// Each object keeps a sound table from role names ("over", "click", "engine", ...)
// to sounds it does not own (the sound engine owns them for the whole run).
//
// Handles: every live object has a handle, a small unsigned number that names it
// inside message texts ("%u"). VObjectFromHandle() turns a handle back into the
// object, or null when that object no longer exists or the handle was never
// issued. Handles are not reused while the program runs.
#pragma once

#include "Velox/core/VNameMap.h"
#include "Velox/core/VStatus.h"

#include <cstdint>
#include <string>
#include <string_view>

class CVSound;

using VHandle = std::uint32_t;

class CVObject {
public:
    CVObject();
    virtual ~CVObject();
    CVObject(const CVObject&) = delete;
    CVObject& operator=(const CVObject&) = delete;

    virtual Status init() { return S_OK; }
    virtual Status update(float dt);

    // The sound of a role, or null; set_sound(role, nullptr) removes the role.
    CVSound* sound(std::string_view role) const;
    void set_sound(std::string_view role, CVSound* sound);

    VHandle handle() const { return handle_; }

private:
    CVNameMap<CVSound*> sounds_;
    VHandle handle_;
};

// The live object of a handle, or null.
CVObject* VObjectFromHandle(VHandle handle);
