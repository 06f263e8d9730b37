// The fifteen bonus kinds: the names mission files give them, their capsule
// models and the strings-table keys that name them on the heads-up display.
// Kinds are the indices of the table (0 .. 14); the mission reader, the bonus
// manager and the tests share it.
#pragma once

#include <array>
#include <string_view>

struct CVBonusKind {
    std::string_view name;  // as written in mission files (case-sensitive)
    std::string_view model; // capsule descriptor in "Velox\Objects"
    std::string_view key;   // strings-table key of the display name
};

constexpr int VBONUS_TIME_DOWN = 0;
constexpr int VBONUS_TIME_UP = 1;
constexpr int VBONUS_REPAIR = 2;
constexpr int VBONUS_FIELD1 = 3;
constexpr int VBONUS_FIELD2 = 4;
constexpr int VBONUS_FIELD3 = 5;
constexpr int VBONUS_LASER1 = 6;
constexpr int VBONUS_LASER2 = 7;
constexpr int VBONUS_ROCKET1 = 8;
constexpr int VBONUS_ROCKET2 = 9;
constexpr int VBONUS_RATE = 10;
constexpr int VBONUS_LIFE_UP = 11;
constexpr int VBONUS_LIFE_DOWN = 12;
constexpr int VBONUS_TARGETING = 13;
constexpr int VBONUS_FORCE_UP = 14;
constexpr int VBONUS_KIND_COUNT = 15;

inline constexpr std::array<CVBonusKind, VBONUS_KIND_COUNT> kBonusKinds = {{
    {"TimeDown", "bonus_timedown.adf", "timedown"},
    {"TimeUp", "bonus_timeup.adf", "timeup"},
    {"Repair", "bonus_repair.adf", "repair"},
    {"Field1", "bonus_field.adf", "field1"},
    {"Field2", "bonus_field2.adf", "field2"},
    {"Field3", "bonus_field3.adf", "field3"},
    {"Laser1", "bonus_laser1.adf", "laser1"},
    {"Laser2", "bonus_laser2.adf", "laser2"},
    {"Rocket1", "bonus_rocket1.adf", "rocket1"},
    {"Rocket2", "bonus_rocket2.adf", "rocket2"},
    {"Rate", "bonus_rate.adf", "rate"},
    {"LifeUp", "bonus_lifeup.adf", "lifeup"},
    {"LifeDown", "bonus_lifedown.adf", "lifedown"},
    {"Targeting", "bonus_targeting.adf", "targeting"},
    {"ForceUp", "bonus_forceup.adf", "forceup"},
}};

// The kind of a mission-file name, or -1 for a name outside the table.
constexpr int VBonusKindOfName(std::string_view name) {
    for (int i = 0; i < VBONUS_KIND_COUNT; ++i)
        if (kBonusKinds[static_cast<std::size_t>(i)].name == name)
            return i;
    return -1;
}
