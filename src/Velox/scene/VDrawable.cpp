/*
 * Builds trees of drawable parts: a part owns its children and its vertex effect, and holds plain
 * pointers to the effect and textures found through the global resource source. Matrices, owner,
 * time steps and layers pass from a part down to its children. The source must be set before
 * effects and textures are named, because set_effect and set_texture look them up at once and
 * otherwise store null.
 */
#include "Velox/scene/VDrawable.h"

#include "Velox/scene/VVertexEffects.h"

namespace {
CVResourceSource* g_resource_source = nullptr;
} // namespace

CVResourceSource* VResourceSource() {
    return g_resource_source;
}

void VSetResourceSource(CVResourceSource* source) {
    g_resource_source = source;
}

CVDrawable::~CVDrawable() = default;

// The copy shares the effect and texture pointers but clones the vertex effect and the children,
// so each tree advances its own.
CVDrawable::CVDrawable(const CVDrawable& other)
    : CVComponent(other), translucent(other.translucent), collision(other.collision),
      glow(other.glow), glow_flag(other.glow_flag), visible(other.visible), layer(other.layer),
      effect_name_(other.effect_name_), effect_shared_(other.effect_shared_),
      effect_(other.effect_), texture_names_(other.texture_names_), textures_(other.textures_) {
    if (other.material_)
        material_ = other.material_->clone();
    for (const auto& child : other.children_) {
        std::unique_ptr<CVComponent> copy = child->clone();
        auto* drawable = dynamic_cast<CVDrawable*>(copy.get());
        if (!drawable)
            continue;
        // Ownership is let go only after the cast has succeeded; a clone that is no CVDrawable is
        // freed by copy.
        copy.release();
        add_child(std::unique_ptr<CVDrawable>(drawable));
    }
}

void CVDrawable::set_effect(std::string_view name, bool shared) {
    effect_name_ = std::string(name);
    effect_shared_ = shared;
    CVResourceSource* source = VResourceSource();
    effect_ = source && !name.empty() ? source->effect(name, shared) : nullptr;
}

void CVDrawable::set_texture(int slot, std::string_view name) {
    if (slot < 0 || slot > 15)
        return;
    auto index = static_cast<std::size_t>(slot);
    if (texture_names_.size() <= index) {
        // Both lists grow together: naming slot 3 first gives four entries, with 0 to 2 holding an
        // empty name and null.
        texture_names_.resize(index + 1);
        textures_.resize(index + 1, nullptr);
    }
    texture_names_[index] = std::string(name);
    CVResourceSource* source = VResourceSource();
    textures_[index] = source && !name.empty() ? source->texture(name) : nullptr;
}

CVTexture* CVDrawable::texture(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(textures_.size()))
        return nullptr;
    return textures_[static_cast<std::size_t>(slot)];
}

void CVDrawable::set_vertex_effect(std::unique_ptr<CVVertexEffect> effect) {
    material_ = std::move(effect);
}

void CVDrawable::add_child(std::unique_ptr<CVDrawable> child) {
    // The child must not be null. It gets its owner and placement here, without waiting for the
    // next set_parent_matrix.
    child->parent_ = this;
    child->set_owner(owner());
    child->set_parent_matrix(world_);
    children_.push_back(std::move(child));
}

// The search goes depth first, the part itself before its children, so among duplicate names the
// first in that order is returned.
CVDrawable* CVDrawable::find(std::string_view name) {
    if (name_ == name)
        return this;
    for (auto& child : children_)
        if (CVDrawable* found = child->find(name))
            return found;
    return nullptr;
}

void CVDrawable::set_parent_matrix(const D3DXMATRIX& parent) {
    CVComponent::set_parent_matrix(parent);
    for (auto& child : children_) {
        child->set_owner(owner());
        child->set_parent_matrix(world_);
    }
}

void CVDrawable::advance(float dt) {
    if (material_)
        material_->update(dt);
    for (auto& child : children_)
        child->advance(dt);
}

void CVDrawable::set_layer_recursive(VLayer new_layer) {
    layer = new_layer;
    for (auto& child : children_)
        child->set_layer_recursive(new_layer);
}

void VSetModelLayer(CVGameObject& model, VLayer layer) {
    for (CVComponent* part : model.components())
        if (auto* drawable = dynamic_cast<CVDrawable*>(part))
            drawable->set_layer_recursive(layer);
}

CVDrawable* VFindDrawable(const CVGameObject& model, std::string_view name) {
    // A drawable that the model finds directly wins over a nested part; when the cast gives null,
    // the trees are searched in component order.
    if (auto* direct = dynamic_cast<CVDrawable*>(model.find_component(name)))
        return direct;
    for (CVComponent* part : model.components())
        if (auto* drawable = dynamic_cast<CVDrawable*>(part))
            if (CVDrawable* found = drawable->find(name))
                return found;
    return nullptr;
}
