// Models loaded once and handed out as clones.
//
// CVModelLibrary loads each descriptor on first use and hands out clones, so a
// pool of fifteen explosions with twenty pieces of debris each, or a level that
// preloads hundreds of ships with their own shots, reads every file once. A
// library lives while its users load and is dropped afterwards: the clones keep
// what they need (textures and effects are resolved by the graphics device,
// which holds them until the next level start).
//
// While a CVModelLibraryScope lives, VLoadModel takes its clones from the
// scope's library; without one it loads the file as LoadObject does. Ships and
// their shots load through VLoadModel, and the mission and the menu's demo
// fighters open a scope around building them.
#pragma once

#include "Velox/core/VNameMap.h"
#include "Velox/core/VStatus.h"
#include "Velox/scene/VGameObject.h"

#include <memory>
#include <string_view>

class CVModelLibrary {
public:
    // `module` names the user in the trace of a descriptor that does not load.
    explicit CVModelLibrary(const char* module) : module_(module) {}

    // A fresh copy of the descriptor's model (loaded on first use). A descriptor
    // that does not load is traced and its status returned, with `out` empty.
    Status clone(std::string_view file, std::unique_ptr<CVGameObject>& out);
    // As clone(), and the named parts must exist (E_NOTFOUND, traced, otherwise).
    Status clone_with(std::string_view file, std::initializer_list<std::string_view> parts,
                      std::unique_ptr<CVGameObject>& out);
    // Makes `model` the template of `file`, in place of the file's own (a model
    // built in memory: tests hand in broken ones).
    void add(std::string_view file, std::unique_ptr<CVGameObject> model);

private:
    const char* module_;
    CVNameMap<std::unique_ptr<CVGameObject>> templates_;
};

// Makes `library` the one VLoadModel clones from, until the scope ends (scopes
// nest: the previous library comes back).
class CVModelLibraryScope {
public:
    explicit CVModelLibraryScope(CVModelLibrary& library);
    ~CVModelLibraryScope();
    CVModelLibraryScope(const CVModelLibraryScope&) = delete;
    CVModelLibraryScope& operator=(const CVModelLibraryScope&) = delete;

private:
    CVModelLibrary* previous_;
};

// A model of the descriptor: a clone from the current scope's library, or,
// outside any scope, the file loaded as LoadObject loads it.
Status VLoadModel(std::string_view file, std::unique_ptr<CVGameObject>& out);
