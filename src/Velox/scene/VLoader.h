// Object descriptors (".adf"): LoadObject reads one descriptor from
// "Velox\Objects\<file>" and builds a new model the caller owns (usually kept
// as a template and cloned).
//
// The kinds: a mesh file name (root named after the mesh in lower case; the
// mesh's parts, then the file's sprites and autosprites), "particles" (root
// "particles", one emitter per section) and "empty" (root "empty", the sprites
// and autosprites). Sections configure the child of the same name: textures,
// effect ("name[,shared]"), type (translucent), glow, collision and vertex
// effect; children of children are configured the same way. Sprites and
// autosprites are named "sprite<N>" / "autosprite<N>", N counting both kinds.
//
// Failures return E_FAIL and no model, with the reason traced: a first line that
// is not "object=<kind>", or a mesh file that cannot be read or is malformed.
#pragma once

#include "Velox/core/VStatus.h"
#include "Velox/scene/VGameObject.h"

#include <cstdint>
#include <memory>
#include <string_view>

Status LoadObject(std::string_view file, std::unique_ptr<CVGameObject>& out);
// The same from descriptor text already in memory; `file` names it in traces.
Status VLoadObjectFromMemory(std::string_view file, const std::uint8_t* data, std::size_t size,
                             std::unique_ptr<CVGameObject>& out);

// Loads `file`, clones its component `component` and attaches the clone to
// `object` as `name`. E_FAIL when `name` is taken or the part does not exist; a
// descriptor that does not load is traced and its failure returned.
Status VAddComponentFromFile(CVGameObject& object, std::string_view file,
                             std::string_view component, std::string_view name);
// As VAddComponentFromFile, in place of the object's own part `name` when it
// has one: `object` becomes a new object of the same name with clones of its
// other parts and the new one. It stays as it was when the part cannot be had.
Status VReplaceComponentFromFile(std::unique_ptr<CVGameObject>& object, std::string_view file,
                                 std::string_view component, std::string_view name);
