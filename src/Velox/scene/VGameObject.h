// Models: objects in the 3-D world built from named components.
//
// A CVGameObject owns its components (mesh parts, sprites, particle systems,
// trails; the kinds live with the descriptor loader and the renderer) and keeps
// their world matrices and its bounding box in step with its own transform:
//   world = Scaling(scale) x RotationYawPitchRoll(rot.y, rot.x, rot.z) x Translation(pos)
// Derived classes set position, rotation and scale, mark the transform dirty, call
// rebuild_transform() and end their update() with CVGameObject::update(), which
// advances the components and queues them for drawing when the model is active
// and in view.
#pragma once

#include "Velox/core/VNameMap.h"
#include "Velox/core/VObject.h"
#include "Velox/scene/VBoundingBox.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CVGameObject;

class CVComponent {
public:
    virtual ~CVComponent() = default;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    CVGameObject* owner() const { return owner_; }
    void set_owner(CVGameObject* owner) { owner_ = owner; }
    CVBoundingBox& box() { return box_; }
    const CVBoundingBox& box() const { return box_; }

    // Vertex positions in the component's own frame (for sizing a mesh box).
    virtual std::span<const D3DXVECTOR3> vertex_positions() const { return {}; }
    // The component's world matrix becomes local x parent; its box follows.
    virtual void set_parent_matrix(const D3DXMATRIX& parent);
    virtual std::unique_ptr<CVComponent> clone() const = 0;
    virtual void set_local_matrix(const D3DXMATRIX& local) { local_ = local; }
    // Animation by dt seconds.
    virtual void advance(float) {}

    const D3DXMATRIX& local_matrix() const { return local_; }
    const D3DXMATRIX& world_matrix() const { return world_; }

protected:
    CVComponent() = default;
    CVComponent(const CVComponent&) = default;
    CVComponent& operator=(const CVComponent&) = default;

    std::string name_;
    CVGameObject* owner_ = nullptr;
    CVBoundingBox box_;
    D3DXMATRIX local_ = D3DXMATRIX::Identity();
    D3DXMATRIX world_ = D3DXMATRIX::Identity();
};

class CVGameObject : public CVObject {
public:
    explicit CVGameObject(std::string name);
    // Copies the name and the box and clones every component of `source`; deletes
    // the source afterwards when `delete_source` is set.
    CVGameObject(CVGameObject* source, bool delete_source);
    ~CVGameObject() override;

    Status init() override { return S_OK; }
    // Advances every component, then queues the model for drawing (active and in
    // view, or never culled).
    Status update(float dt) override;
    virtual void set_active(bool active) { active_ = active; }

    // Loads `file` (an object descriptor), clones its component `component` and
    // attaches the clone as `name`. E_FAIL when `name` is taken.
    Status add_component_from_file(std::string_view file, std::string_view component,
                                   std::string_view name);
    // Takes ownership; while the name is taken an underscore is appended to it.
    void attach_component(std::unique_ptr<CVComponent> component);
    CVComponent* find_component(std::string_view name) const;

    void rebuild_transform();
    void set_world_matrix(const D3DXMATRIX& world);
    void set_local_matrix_all(const D3DXMATRIX& local);
    void rebuild_box();

    const std::string& name() const { return name_; }
    const CVBoundingBox& box() const { return box_; }
    const D3DXMATRIX& world_matrix() const { return world_; }
    bool active() const { return active_; }
    std::size_t component_count() const { return components_.size(); }
    // Components in attachment order.
    const std::vector<CVComponent*>& components() const { return order_; }

    // Transform inputs: set them, set transform_dirty, call rebuild_transform().
    D3DXVECTOR3 rotation; // x = pitch, y = yaw, z = roll
    D3DXVECTOR3 position;
    D3DXVECTOR3 scale{1, 1, 1};
    bool general = true; // meaning given by derived classes
    bool transform_dirty = false;
    bool never_culled = false;

protected:
    bool active_ = true;

private:
    CVNameMap<std::unique_ptr<CVComponent>> components_;
    std::vector<CVComponent*> order_;
    std::string name_;
    CVBoundingBox box_;
    D3DXMATRIX world_ = D3DXMATRIX::Identity();
};
