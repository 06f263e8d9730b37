/*
 * Answers model requests by cloning one template per descriptor, so a file that has loaded is not
 * read again by the same library. clone() fills the template map on demand, clone_with() checks
 * parts on top of it, and add() puts in a template directly. VLoadModel reaches a library only
 * through g_current_library, which scope objects set and restore.
 */
#include "Halcyra/kit/VModelLibrary.h"

#include "Velox/core/VTrace.h"
#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VLoader.h"

#include <string>

namespace {

CVModelLibrary* g_current_library = nullptr;

} // namespace

Status CVModelLibrary::clone(std::string_view file, std::unique_ptr<CVGameObject>& out) {
    out.reset();
    auto it = templates_.find(file);
    if (it == templates_.end()) {
        std::unique_ptr<CVGameObject> model;
        Status status = LoadObject(file, model);
        if (Failed(status) || !model) {
            VTrace("%s: can't load \"%.*s\"\n", module_, static_cast<int>(file.size()),
                   file.data());
            // A load can report success yet give no model; E_FAIL then keeps a success status from
            // arriving with an empty `out`. Nothing is stored, so the next request loads the file
            // again.
            return Failed(status) ? status : E_FAIL;
        }
        it = templates_.emplace(std::string(file), std::move(model)).first;
    }
    out = it->second->clone();
    return S_OK;
}

Status CVModelLibrary::clone_with(std::string_view file,
                                  std::initializer_list<std::string_view> parts,
                                  std::unique_ptr<CVGameObject>& out) {
    Status status = clone(file, out);
    if (Failed(status))
        return status;
    for (std::string_view part : parts) {
        if (!VFindDrawable(*out, part)) {
            VTrace("%s: \"%.*s\" has no part \"%.*s\"\n", module_, static_cast<int>(file.size()),
                   file.data(), static_cast<int>(part.size()), part.data());
            // Drops the finished clone, so a failed status comes with an empty `out` here too.
            out.reset();
            return E_NOTFOUND;
        }
    }
    return S_OK;
}

void CVModelLibrary::add(std::string_view file, std::unique_ptr<CVGameObject> model) {
    templates_.insert_or_assign(std::string(file), std::move(model));
}

CVModelLibraryScope::CVModelLibraryScope(CVModelLibrary& library) : previous_(g_current_library) {
    g_current_library = &library;
}

// Scopes have to end in reverse order of creation, or an outdated pointer is put back.
CVModelLibraryScope::~CVModelLibraryScope() {
    g_current_library = previous_;
}

Status VLoadModel(std::string_view file, std::unique_ptr<CVGameObject>& out) {
    if (g_current_library)
        return g_current_library->clone(file, out);
    return LoadObject(file, out);
}
