/*
 * Turns releases on the main menu into requests for another screen or for quitting, and resets the
 * settings record on the way into a game.
 */
#include "Halcyra/screens/VMainMenu.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"

CVMainMenu::CVMainMenu() : CVScreen("main.int", "VMainMenu", true, 0.0f) {}

void CVMainMenu::on_release(const std::string& element) {
    if (element == "credits" || element == "options" || element == "authors") {
        change_interface(element.c_str());
    } else if (element == "exit") {
        g_commands.send("change_game_mode", "exit_game", "", 0);
    } else if (element == "load_game") {
        g_settings.game_loaded = false;
        change_interface("load_game");
    } else if (element == "new_game") {
        g_settings.game_loaded = false;
        change_interface("select_level");
        // Only a new game resets score and level here; "load_game" leaves both as they were.
        g_settings.carried_score = 0;
        g_settings.level = 0;
    }
}

void CVMainMenu::after_releases() {
    // The arguments are compared too, so pressing Escape does not quit, only letting it go.
    if (const CVMailbox* keyboard = g_commands.mailbox("keyboard"))
        for (const CVCommand& message : *keyboard)
            if (message.command == "esc" && message.arguments == "0")
                g_commands.send("change_game_mode", "exit_game", "", 0);
}
