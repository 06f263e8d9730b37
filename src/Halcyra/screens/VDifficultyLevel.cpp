/*
 * Stores the chosen difficulty in g_settings before asking for the "loading" interface.
 */
#include "Halcyra/screens/VDifficultyLevel.h"

#include "Velox/core/VSettings.h"

CVDifficultyLevel::CVDifficultyLevel() : CVScreen("select.int", "VDifficultyLevel", true, -0.99f) {}

void CVDifficultyLevel::on_release(const std::string& element) {
    // The position is the value stored, so the order matters: "professional" at index 2 sets
    // difficulty 2.
    static const char* const kLevels[] = {"novice", "experienced", "professional", "superman"};
    if (element == "menu") {
        return_interface();
        return;
    }
    for (int difficulty = 0; difficulty < 4; ++difficulty) {
        if (element == kLevels[difficulty]) {
            g_settings.difficulty = difficulty;
            change_interface("loading");
            return;
        }
    }
}
