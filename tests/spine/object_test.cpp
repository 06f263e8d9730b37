/*
 * Checks game objects built from components, and the handles and sound table of the base object.
 * Position, rotation and scale reach the world matrix, the components and their boxes when
 * rebuild_transform() runs with transform_dirty set; update() then advances the components and
 * passes them to the render queue. Test components with a known box and a queue that records what
 * it receives make both steps visible without drawing. The queue is installed globally, so a scope
 * object takes it out again.
 */
#include "Velox/scene/VGameObject.h"
#include "Velox/scene/VRenderQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A component with a unit box that counts its animation steps.
class TestPart : public CVComponent {
public:
    // The box reaches 1 to each side of the origin; the world bounds expected in the tests below
    // follow from that.
    explicit TestPart(const char* name) {
        name_ = name;
        box_.set({0, 0, 0}, {1, 1, 1});
    }
    std::unique_ptr<CVComponent> clone() const override {
        return std::make_unique<TestPart>(*this);
    }
    void advance(float dt) override { advanced += dt; }
    float advanced = 0;
};

class RecordingQueue : public CVRenderQueue {
public:
    // The override has to be const, which is why the counter it raises is mutable.
    bool is_visible(const D3DXVECTOR3& min, const D3DXVECTOR3&) const override {
        ++visibility_tests;
        return min.x < 50; // everything left of x = 50 is in view
    }
    void add_drawable(CVComponent* part) override { drawn.push_back(part); }
    mutable int visibility_tests = 0;
    // The pointers are borrowed from the model, and the tests look only at how many there are.
    std::vector<CVComponent*> drawn;
};

// Clears the global queue at the end of the test, since it would otherwise point to a queue on a
// stack that is gone. Declare it after the queue so that it is destroyed first.
struct QueueScope {
    explicit QueueScope(CVRenderQueue* queue) { VSetRenderQueue(queue); }
    ~QueueScope() { VSetRenderQueue(nullptr); }
};

} // namespace

TEST(GameObject, AttachingTakenNamesAppendsUnderscores) {
    CVGameObject ship("ship");
    for (int i = 0; i < 3; ++i)
        ship.attach_component(std::make_unique<TestPart>("engine"));
    // The added underscore may itself meet a taken name, so the search goes on: "engine_" and
    // "engine__" are in use, which leaves "engine___".
    ship.attach_component(std::make_unique<TestPart>("engine_"));
    ASSERT_EQ(ship.component_count(), 4u);
    EXPECT_EQ(ship.components()[0]->name(), "engine");
    EXPECT_EQ(ship.components()[1]->name(), "engine_");
    EXPECT_EQ(ship.components()[2]->name(), "engine__");
    EXPECT_EQ(ship.components()[3]->name(), "engine___");
    EXPECT_EQ(ship.find_component("engine__"), ship.components()[2]);
    EXPECT_EQ(ship.components()[2]->owner(), &ship);
    EXPECT_EQ(ship.find_component("wing"), nullptr);
}

TEST(GameObject, RebuildTransformMovesEveryComponentOnlyWhenDirty) {
    CVGameObject ship("ship");
    ship.attach_component(std::make_unique<TestPart>("hull"));
    ship.attach_component(std::make_unique<TestPart>("wing"));
    D3DXMATRIX offset;
    D3DXMatrixTranslation(&offset, 0, 3, 0);
    ship.find_component("wing")->set_local_matrix(offset);

    ship.position = {10, 0, 0};
    ship.rebuild_transform(); // not marked dirty: nothing changes
    EXPECT_EQ(ship.world_matrix(), D3DXMATRIX::Identity());

    ship.transform_dirty = true;
    ship.rebuild_transform();
    EXPECT_FALSE(ship.transform_dirty);
    // Each component's box combines its local offset with the ship's position: x starts at 10 - 1
    // = 9 for both, and the wing's y at 3 - 1 = 2. The ship's own box encloses the two, so y runs
    // from -1 to 4.
    EXPECT_EQ(ship.find_component("hull")->box().world_min(), D3DXVECTOR3(9, -1, -1));
    EXPECT_EQ(ship.find_component("wing")->box().world_min(), D3DXVECTOR3(9, 2, -1));
    EXPECT_EQ(ship.box().world_min(), D3DXVECTOR3(9, -1, -1));
    EXPECT_EQ(ship.box().world_max(), D3DXVECTOR3(11, 4, 1));
}

TEST(GameObject, TransformOrderIsScaleThenRotationThenTranslation) {
    CVGameObject ship("ship");
    ship.attach_component(std::make_unique<TestPart>("hull"));
    ship.scale = {2, 2, 2};
    ship.rotation = {0, D3DX_PI / 2, 0}; // yaw a quarter turn: +x turns to -z
    ship.position = {0, 0, 5};
    ship.transform_dirty = true;
    ship.rebuild_transform();
    D3DXVECTOR3 tip(1, 0, 0), moved;
    // The tip goes from (1, 0, 0) to (2, 0, 0) by scaling, to (0, 0, -2) by the yaw and to (0, 0,
    // 3) by the translation. Any scaling after the translation would enlarge the 5 as well.
    D3DXVec3TransformCoord(&moved, &tip, &ship.world_matrix());
    EXPECT_TRUE(VNearlyEqual(moved, {0, 0, 3})) << moved.x << "," << moved.y << "," << moved.z;
}

TEST(GameObject, SetWorldMatrixTakesThePositionFromTheTranslation) {
    CVGameObject ship("ship");
    ship.attach_component(std::make_unique<TestPart>("hull"));
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 1, 2, 3);
    ship.rotation = {0.5f, 0, 0};
    // The matrix takes effect at once, boxes included, with no dirty flag or rebuild. The rotation
    // field keeps its 0.5 although the matrix holds no rotation.
    ship.set_world_matrix(world);
    EXPECT_EQ(ship.position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(ship.rotation, D3DXVECTOR3(0.5f, 0, 0)) << "rotation is not touched";
    EXPECT_EQ(ship.box().world_min(), D3DXVECTOR3(0, 1, 2));
}

TEST(GameObject, UpdateAdvancesAlwaysButDrawsOnlyActiveModelsInView) {
    RecordingQueue queue;
    QueueScope scope(&queue);
    CVGameObject ship("ship");
    ship.attach_component(std::make_unique<TestPart>("hull"));
    ship.attach_component(std::make_unique<TestPart>("gun"));
    auto* hull = static_cast<TestPart*>(ship.find_component("hull"));

    ship.update(0.25f);
    EXPECT_EQ(queue.drawn.size(), 2u);

    ship.set_active(false);
    ship.update(0.25f);
    EXPECT_EQ(queue.drawn.size(), 2u) << "inactive models are not drawn";
    // The count of 1 stems from the first update, so the view test is made once for the model and
    // not for each of its two components.
    EXPECT_EQ(queue.visibility_tests, 1) << "nor culled";
    EXPECT_FLOAT_EQ(hull->advanced, 0.5f) << "but their components still advance";

    ship.set_active(true);
    ship.position = {100, 0, 0};
    ship.transform_dirty = true;
    // Without the rebuild the box would stay near the origin and pass the view test. Now it starts
    // at x = 99, beyond the queue's limit of 50.
    ship.rebuild_transform();
    ship.update(0);
    EXPECT_EQ(queue.drawn.size(), 2u) << "out of view";
    ship.never_culled = true;
    ship.update(0);
    EXPECT_EQ(queue.drawn.size(), 4u) << "never culled skips the view test";
}

TEST(GameObject, CloneCopiesEveryComponentUnderItsOwnOwner) {
    CVGameObject source("fighter");
    source.attach_component(std::make_unique<TestPart>("hull"));
    // The second hull is renamed "hull_" on attaching, and the copy must carry that name too.
    source.attach_component(std::make_unique<TestPart>("hull"));
    std::unique_ptr<CVGameObject> copy = source.clone();
    EXPECT_EQ(copy->name(), "fighter");
    ASSERT_NE(copy->find_component("hull_"), nullptr);
    EXPECT_NE(copy->find_component("hull_"), source.find_component("hull_"));
    EXPECT_EQ(copy->find_component("hull_")->owner(), copy.get());
    EXPECT_EQ(copy->components().size(), 2u);
}

TEST(Objects, HandlesNameLiveObjectsOnly) {
    // Declared outside the block so that it outlives the object and can be looked up afterwards.
    VHandle handle;
    {
        CVObject object;
        handle = object.handle();
        EXPECT_NE(handle, 0u);
        EXPECT_EQ(VObjectFromHandle(handle), &object);
        CVObject other;
        EXPECT_NE(other.handle(), handle);
    }
    EXPECT_EQ(VObjectFromHandle(handle), nullptr);
    EXPECT_EQ(VObjectFromHandle(0), nullptr);
    // A number that was not handed out gives null as well, so a lookup needs no check beforehand.
    EXPECT_EQ(VObjectFromHandle(0xFFFFFFF0u), nullptr);
}

TEST(Objects, SoundTableIsByRoleName) {
    CVObject button;
    auto* fake = reinterpret_cast<CVSound*>(0x1000); // never dereferenced by the table
    EXPECT_EQ(button.sound("over"), nullptr);
    button.set_sound("over", fake);
    EXPECT_EQ(button.sound("over"), fake);
    EXPECT_EQ(button.sound("click"), nullptr);
    // Setting null makes the role look as if it had never been given a sound.
    button.set_sound("over", nullptr);
    EXPECT_EQ(button.sound("over"), nullptr);
}
