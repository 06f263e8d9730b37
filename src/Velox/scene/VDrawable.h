// Drawable components: the base of every model part the renderer draws.
//
// A CVDrawable is a CVComponent with what the frame needs to draw it: an effect
// (by name, loaded through the effect manager), up to three textures (texture N
// is bound to the effect's sampler "texN"), a material (the vertex effect that
// animates colours and texture coordinates), the translucent flag (the
// descriptor's "type" key: translucent parts go to the additive list), the layer
// (world or cockpit), glow and collision flags, and child drawables.
//
// Geometry comes in one of two forms, chosen by the derived class:
//   - fixed meshes return their cached CVGeometry from geometry(); the vertices
//     are in the part's own frame and are drawn with world_matrix();
//   - components that build their triangles on the CPU every frame (particle
//     emitters, sprites, autosprites, trails) override frame_vertices() and
//     frame_indices(); those vertices are in world space and are drawn with an
//     identity world matrix. The renderer copies them into one streaming buffer
//     per frame, so handing them over costs no allocation.
//
// Children: a drawable owns its child drawables (mesh parts nest). Their world
// matrices follow the parent's (child world = child local x parent world), the
// render queue draws them with their parent and clone() copies them.
//
// Rules: no GL here; resources are looked up by name through the managers of
// VTextureManager.h / VEffectManager.h when a device exists. Without a device
// (tools, tests) only the names are kept and the resource pointers stay null.
#pragma once

#include "Velox/core/VMath.h"
#include "Velox/scene/VGameObject.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The engine's 48-byte vertex (the mesh file's vertex record): position, normal,
// diffuse and specular colour (ARGB), two texture coordinate pairs.
struct CVVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    std::uint32_t diffuse = 0xFFFFFFFFu;
    std::uint32_t specular = 0xFFFFFFFFu;
    D3DXVECTOR2 uv1;
    D3DXVECTOR2 uv2;
};
static_assert(sizeof(CVVertex) == 48, "the engine vertex is 48 bytes");

// A pre-transformed screen vertex (28 bytes): pixel x, y (pixel centres on whole
// numbers, so quads are offset by -0.5), z, rhw, diffuse ARGB, u, v.
struct CVScreenVertex {
    float x = 0, y = 0, z = 1, rhw = 1;
    std::uint32_t diffuse = 0xFFFFFFFFu;
    float u = 0, v = 0;
};
static_assert(sizeof(CVScreenVertex) == 28, "the screen vertex is 28 bytes");

constexpr std::uint32_t VColorARGB(int a, int r, int g, int b) {
    return (std::uint32_t(a & 255) << 24) | (std::uint32_t(r & 255) << 16) |
           (std::uint32_t(g & 255) << 8) | std::uint32_t(b & 255);
}

struct CVTexture;
struct CVEffect;
class CVGeometry;
class CVVertexEffect;

enum class VLayer : std::uint8_t { World, Cockpit };

class CVDrawable : public CVComponent {
public:
    ~CVDrawable() override;

    // --- geometry (see the banner)
    virtual const CVGeometry* geometry() const { return nullptr; }
    virtual std::span<const CVVertex> frame_vertices() const { return {}; }
    virtual std::span<const std::uint32_t> frame_indices() const { return {}; }
    // True for frame_vertices() geometry: drawn with an identity world matrix.
    bool world_space() const { return geometry() == nullptr; }

    // --- effect: the name is kept even when the effect could not be loaded; a
    // part whose effect is missing is drawn with the engine's built-in effect.
    void set_effect(std::string_view name, bool shared);
    const std::string& effect_name() const { return effect_name_; }
    bool effect_shared() const { return effect_shared_; }
    CVEffect* effect() const { return effect_; }

    // --- textures: slot 0..2; setting slot N on a part with fewer textures
    // appends (gaps are filled with empty names), otherwise replaces.
    void set_texture(int slot, std::string_view name);
    const std::vector<std::string>& texture_names() const { return texture_names_; }
    CVTexture* texture(int slot) const;
    int texture_count() const { return static_cast<int>(textures_.size()); }

    // --- material: the vertex effect, at most one; replacing drops the old one.
    void set_vertex_effect(std::unique_ptr<CVVertexEffect> effect);
    CVVertexEffect* material() const { return material_.get(); }

    // --- flags
    bool translucent = false; // descriptor "type" > 0: additive translucent list
    bool collision = false;   // descriptor "collision" == 1: weapons test this part
    int glow = 0;             // descriptor "glow"
    bool glow_flag = false;   // set on a parent when a child has glow 2
    bool visible = true;      // hidden parts are not queued
    VLayer layer = VLayer::World;

    // --- children
    void add_child(std::unique_ptr<CVDrawable> child);
    const std::vector<std::unique_ptr<CVDrawable>>& children() const { return children_; }
    CVDrawable* parent() const { return parent_; }
    // This part or a descendant of that (lower-case) name, depth first.
    CVDrawable* find(std::string_view name);

    // Propagates the world matrix to the children; advances the material.
    void set_parent_matrix(const D3DXMATRIX& parent) override;
    void advance(float dt) override;

    // Sets the layer of this part and every descendant.
    void set_layer_recursive(VLayer new_layer);

protected:
    CVDrawable() = default;
    // Copies names, resources, flags, the material (cloned) and the children (cloned).
    CVDrawable(const CVDrawable& other);
    CVDrawable& operator=(const CVDrawable&) = delete;

private:
    std::string effect_name_;
    bool effect_shared_ = false;
    CVEffect* effect_ = nullptr;
    std::vector<std::string> texture_names_;
    std::vector<CVTexture*> textures_;
    std::unique_ptr<CVVertexEffect> material_;
    std::vector<std::unique_ptr<CVDrawable>> children_;
    CVDrawable* parent_ = nullptr;
};

// Sets the layer of every drawable of a model (the player's cockpit models use
// VLayer::Cockpit: drawn after the world, over a cleared depth buffer).
void VSetModelLayer(CVGameObject& model, VLayer layer);
// The named drawable of a model, searched through the children of each part.
CVDrawable* VFindDrawable(const CVGameObject& model, std::string_view name);

// Derived classes copy and destroy the material, so its type comes with this header.
#include "Velox/scene/VVertexEffects.h" // IWYU pragma: export
