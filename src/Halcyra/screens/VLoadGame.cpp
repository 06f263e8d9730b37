/*
 * Enables the level slots the player has opened and turns a released slot into the level setting
 * before asking for the difficulty screen.
 */
#include "Halcyra/screens/VLoadGame.h"

#include "Halcyra/kit/VMessageFields.h"

#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"

#include <cstdio>

CVLoadGame::CVLoadGame() : CVScreen("load.int", "VLoadGame", true, -0.99f) {}

void CVLoadGame::refresh_slots() {
    CVInterfaceServices& services = VInterfaceServices();
    for (int n = 1; n <= kSlots; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "save%d", n);
        CVTextBox* slot = text_box(name);
        if (!slot)
            continue;
        // With levels_open at 3, slots 1 and 2 are enabled; all_levels enables every slot.
        bool enabled = n < g_settings.levels_open || g_settings.all_levels;
        if (enabled) {
            slot->set_font_state(0);
            slot->set_sound("over", services.sound("type.wav"));
            slot->set_sound("click", services.sound("select.wav"));
        } else {
            slot->set_font_state(2);
        }
        slot->set_active(enabled);
    }
}

int CVLoadGame::SlotNumber(const std::string& element) {
    if (element.compare(0, 4, "save") != 0)
        return 0;
    int n = 0;
    if (!VParseIntInRange(std::string_view(element).substr(4), 1, kSlots, n))
        return 0;
    return n;
}

void CVLoadGame::on_release(const std::string& element) {
    if (element == "menu") {
        return_interface();
        return;
    }
    if (element.compare(0, 4, "save") != 0)
        return;
    // SlotNumber() gives 0 for a bad number as well as a foreign name; the prefix test above
    // leaves just bad numbers to trace.
    int n = SlotNumber(element);
    if (n == 0) {
        VTraceBadValue("level slot", element);
        return;
    }
    // Slots count from 1, levels from 0: "save3" sets level 2.
    g_settings.level = n - 1;
    change_interface("select_level");
    g_settings.carried_score = 0;
}
