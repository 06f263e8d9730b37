// The shared fighter list: what a walk visits, and walks that change the list.
#include "Halcyra/kit/VFighterList.h"

#include "Velox/core/VCommand.h"
#include "Velox/scene/VGameObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class FighterList : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 4; ++i)
            ships.push_back(std::make_unique<CVGameObject>("ship" + std::to_string(i)));
    }
    void TearDown() override { g_fighter_list.clear(); }

    std::vector<std::string> ActiveNames() {
        std::vector<std::string> names;
        g_fighter_list.for_each_active([&](CVGameObject& o) { names.push_back(o.name()); });
        return names;
    }

    std::vector<std::unique_ptr<CVGameObject>> ships;
};

TEST_F(FighterList, VisitsActiveAndFlaggedInOrderAdded) {
    for (auto& ship : ships)
        g_fighter_list.add(ship.get());
    g_fighter_list.add(ships[0].get()); // listed once
    g_fighter_list.add(nullptr);
    ships[1]->set_active(false); // dead or not launched
    ships[2]->general = false;   // hidden
    EXPECT_EQ(ActiveNames(), (std::vector<std::string>{"ship0", "ship3"}));
    int all = 0;
    g_fighter_list.for_each([&](CVGameObject&) { ++all; });
    EXPECT_EQ(all, 4) << "dead ships stay listed";
}

TEST_F(FighterList, ObjectDeletedWithoutRemovalIsSkipped) {
    for (auto& ship : ships)
        g_fighter_list.add(ship.get());
    ships[1].reset();
    // A new object may take the freed memory; it is not the listed one.
    auto newcomer = std::make_unique<CVGameObject>("newcomer");
    EXPECT_EQ(ActiveNames(), (std::vector<std::string>{"ship0", "ship2", "ship3"}));
    EXPECT_EQ(g_fighter_list.size(), 3u);
    EXPECT_FALSE(g_fighter_list.contains(newcomer.get()));
}

TEST_F(FighterList, ChangesDuringAWalk) {
    g_fighter_list.add(ships[0].get());
    g_fighter_list.add(ships[1].get());
    g_fighter_list.add(ships[2].get());
    // ship0 launches ship3 and removes ship2, which is then not visited.
    std::vector<std::string> seen;
    g_fighter_list.for_each_active([&](CVGameObject& o) {
        seen.push_back(o.name());
        if (&o == ships[0].get()) {
            g_fighter_list.add(ships[3].get());
            g_fighter_list.remove(ships[2].get());
        }
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"ship0", "ship1", "ship3"}));
    EXPECT_EQ(g_fighter_list.size(), 3u);

    // clear() inside a walk: nothing listed before it is visited afterwards.
    seen.clear();
    g_fighter_list.for_each([&](CVGameObject& o) {
        seen.push_back(o.name());
        g_fighter_list.clear();
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"ship0"}));
    EXPECT_EQ(g_fighter_list.size(), 0u);
}

// The walk that first_near() stands for: the first active, flagged object in
// the order added within the range (NaN distances pass) that `accept` takes.
CVGameObject* WalkFirstNear(const D3DXVECTOR3& at, float range, const CVGameObject* self,
                            const std::function<bool(CVGameObject&)>& accept) {
    CVGameObject* found = nullptr;
    g_fighter_list.for_each_active([&](CVGameObject& other) {
        if (found || &other == self)
            return;
        const D3DXVECTOR3 offset = other.position - at;
        if (D3DXVec3LengthSq(&offset) > range * range || !accept(other))
            return;
        found = &other;
    });
    return found;
}

TEST_F(FighterList, FirstNearAnswersAsTheWalkWhileShipsMove) {
    // A crowd flying on (some fast, one launched mid-frame, one dead, one at a
    // NaN position), asked from every ship at the two ranges the ships use,
    // with a test that takes only some of them. It grows from a few ships
    // (searched one by one) to many (searched in the grid) as it plays.
    std::vector<std::unique_ptr<CVGameObject>> crowd;
    std::uint32_t seed = 12345;
    auto random = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 2 - 1;
    };
    std::vector<D3DXVECTOR3> velocity;
    for (int i = 0; i < 150; ++i) {
        crowd.push_back(std::make_unique<CVGameObject>("c" + std::to_string(i)));
        crowd.back()->position = D3DXVECTOR3(random(), random(), random()) * 300.0f;
        velocity.push_back(D3DXVECTOR3(random(), random(), random()) * (i % 10 ? 3.0f : 20.0f));
        if (i < 40)
            g_fighter_list.add(crowd.back().get());
    }
    crowd[7]->set_active(false);
    crowd[9]->position.y = std::nanf("");
    auto late = std::make_unique<CVGameObject>("late");
    auto accept = [](CVGameObject& o) { return o.name().back() != '3' && o.name() != "c9"; };
    int found = 0;
    for (int frame = 0; frame < 12; ++frame) {
        if (frame == 3) // the rest launch
            for (std::size_t i = 40; i < crowd.size(); ++i)
                g_fighter_list.add(crowd[i].get());
        for (std::size_t i = 0; i < crowd.size(); ++i) {
            // Each ship moves, then asks, as the ships' updates do in turn.
            velocity[i] += D3DXVECTOR3(random(), random(), random()) * 0.3f; // turning
            crowd[i]->position += velocity[i];
            if (frame == 5 && i == 60) {
                late->position = crowd[i]->position + D3DXVECTOR3(5, 0, 0);
                g_fighter_list.add(late.get());
            }
            for (float range : {50.0f, 400.0f}) {
                CVGameObject* expected =
                    WalkFirstNear(crowd[i]->position, range, crowd[i].get(), accept);
                CVGameObject* got =
                    g_fighter_list.first_near(crowd[i]->position, range, crowd[i].get(), accept);
                ASSERT_EQ(got, expected)
                    << "frame " << frame << ", ship " << i << ", range " << range;
                found += got != nullptr;
            }
        }
        g_commands.sweep(); // the end of a frame
    }
    EXPECT_GT(found, 1000) << "most questions must have an answer for the check to mean anything";
}

} // namespace
