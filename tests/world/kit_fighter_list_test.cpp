// The shared fighter list: what a walk visits, and walks that change the list.
#include "Halcyra/kit/VFighterList.h"

#include "Velox/scene/VGameObject.h"

#include <gtest/gtest.h>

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

} // namespace
