/*
 * Keeps a model's parts, their world matrices and the model's box in step, and hands visible
 * models to the render queue. The name table owns each part while order_ lists the same parts as
 * raw pointers for every loop, so the two must change together. A new transform goes to the parts
 * first and the box is merged from theirs afterwards.
 */
#include "Velox/scene/VGameObject.h"

#include "Velox/core/VTrace.h"
#include "Velox/scene/VRenderQueue.h"

void CVComponent::set_parent_matrix(const D3DXMATRIX& parent) {
    world_ = local_ * parent;
    box_.set_parent_matrix(world_);
}

// The component table grows as parts are added: most objects have a handful,
// and a table sized for a hundred names up front cost 1 kB for each of the
// thousands of objects a level holds.
CVGameObject::CVGameObject(std::string name) : name_(std::move(name)) {}

std::unique_ptr<CVGameObject> CVGameObject::clone() const {
    auto copy = std::make_unique<CVGameObject>(name_);
    copy->copy_from(*this);
    return copy;
}

// Only the parts and the box come over; this model's own transform and flags stay as they were.
void CVGameObject::copy_from(const CVGameObject& source) {
    order_.clear();
    components_.clear();
    for (CVComponent* part : source.order_) {
        std::unique_ptr<CVComponent> copy = part->clone();
        copy->set_name(part->name());
        copy->set_owner(this);
        // The raw pointer is taken before the move below empties copy.
        order_.push_back(copy.get());
        components_.emplace(part->name(), std::move(copy));
    }
    box_ = source.box_;
}

CVGameObject::~CVGameObject() = default;

Status CVGameObject::update(float dt) {
    // Parts advance even when the model is inactive or out of view; only the queueing depends on
    // that.
    for (CVComponent* part : order_)
        part->advance(dt);
    if (!active_)
        return S_OK;
    CVRenderQueue* queue = VRenderQueue();
    if (!queue)
        return S_OK;
    if (!never_culled && !queue->is_visible(box_.world_min(), box_.world_max()))
        return S_OK;
    for (CVComponent* part : order_)
        queue->add_drawable(part);
    return S_OK;
}

Status CVGameObject::add_component(std::unique_ptr<CVComponent> copy, std::string_view name) {
    if (!copy || components_.find(name) != components_.end())
        return E_FAIL;
    copy->set_name(std::string(name));
    copy->set_owner(this);
    copy->set_parent_matrix(world_);
    order_.push_back(copy.get());
    components_.emplace(std::string(name), std::move(copy));
    rebuild_box();
    return S_OK;
}

void CVGameObject::attach_component(std::unique_ptr<CVComponent> component) {
    // The part must not be null. With "wheel" and "wheel_" taken, a second "wheel" becomes
    // "wheel__".
    std::string key = component->name();
    while (components_.find(key) != components_.end())
        key += '_';
    component->set_name(key);
    component->set_owner(this);
    component->set_parent_matrix(world_);
    order_.push_back(component.get());
    components_.emplace(std::move(key), std::move(component));
    rebuild_box();
}

CVComponent* CVGameObject::find_component(std::string_view name) const {
    auto it = components_.find(name);
    return it == components_.end() ? nullptr : it->second.get();
}

void CVGameObject::rebuild_transform() {
    if (!transform_dirty)
        return;
    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
    D3DXMatrixRotationYawPitchRoll(&r, rotation.y, rotation.x, rotation.z);
    D3DXMatrixTranslation(&t, position.x, position.y, position.z);
    // Translation comes last so that it is not scaled: x = 1 with scale 2 and position 10 lands at
    // 12, not 22.
    world_ = s * r * t;
    for (CVComponent* part : order_)
        part->set_parent_matrix(world_);
    rebuild_box();
    transform_dirty = false;
}

void CVGameObject::set_world_matrix(const D3DXMATRIX& world) {
    world_ = world;
    D3DXVECTOR3 origin;
    // Rotation and scale keep their old values, so a later rebuild_transform() with the dirty flag
    // set replaces this matrix.
    D3DXVec3TransformCoord(&position, &origin, &world_);
    for (CVComponent* part : order_)
        part->set_parent_matrix(world_);
    rebuild_box();
}

void CVGameObject::set_local_matrix_all(const D3DXMATRIX& local) {
    for (CVComponent* part : order_)
        part->set_local_matrix(local);
}

void CVGameObject::rebuild_box() {
    if (order_.empty())
        return;
    // Starting from a part's box drops the old extents, which merging alone could not shrink.
    box_ = order_.front()->box();
    for (CVComponent* part : order_)
        box_.merge(part->box());
}
