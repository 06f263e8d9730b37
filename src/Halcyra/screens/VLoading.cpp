/*
 * Carries the player from the chosen level to the running game. prepare() hides the cursor, shows
 * "loading" and fills the briefing boxes from the strings table; level_loaded() then swaps
 * "loading" for "press" and sets waiting_for_key_. From then on after_releases() looks through the
 * mailboxes at each update and starts the game at the first input. init_screen() has to run before
 * prepare(), since show_briefing() restores the typing flags recorded there.
 */
#include "Halcyra/screens/VLoading.h"

#include "Velox/audio/VMusic.h"
#include "Velox/audio/VSound.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"
#include "Velox/files/VStrings.h"

#include <utility>

namespace {

constexpr int kLevels = 16;
constexpr const char* kDifficulties[4] = {"easy", "normal", "hard", "insane"};

// The text of a key, or of `fallback` when the table lacks the key.
std::string TextOr(const std::string& key, const char* fallback) {
    // Only emptiness is tested, so an entry that is present but blank also gives way to the
    // fallback.
    const std::string& text = Text(key);
    return text.empty() ? Text(fallback) : text;
}

// Without a command any message counts; a mailbox that exists but is empty gives false.
bool HasMessage(const char* mailbox, const char* command = nullptr) {
    const CVMailbox* box = g_commands.mailbox(mailbox);
    if (!box)
        return false;
    for (const CVCommand& message : *box)
        if (!command || message.command == command)
            return true;
    return false;
}

} // namespace

// The level key is built from the prefix but the fallback from the box name: box "level" at level
// 2 looks up "mission3", then "brief_level". An unknown box name gives an empty string.
std::string VBriefingText(std::string_view box, int level, int difficulty) {
    static constexpr std::pair<std::string_view, const char*> kKeys[] = {
        {"episode", "episode"}, {"level", "mission"}, {"text", "brief"},
        {"task", "task"},       {"weapon", "weapon"}, {"diff", nullptr}};
    const bool known_level = level >= 0 && level < kLevels;
    for (const auto& [name, prefix] : kKeys) {
        if (box != name)
            continue;
        const std::string general = "brief_" + std::string(name);
        if (!prefix) {
            // This box depends on the difficulty alone, so it is settled before the level is
            // checked. Difficulty 2 joins the texts of "diff" and "hard" with a colon; a value
            // outside the array must not reach the index.
            if (difficulty < 0 || difficulty > 3)
                return Text(general);
            return Text("diff") + ": " + Text(kDifficulties[difficulty]);
        }
        if (!known_level)
            return Text(general);
        return TextOr(prefix + std::to_string(level + 1), general.c_str());
    }
    return {};
}

CVLoading::CVLoading() : CVScreen("loading.int", "VLoading", false) {}

void CVLoading::init_screen() {
    // Recorded now because "continue" later switches typing off in the boxes themselves, which
    // would lose the file's setting. A missing box keeps false.
    for (std::size_t i = 0; i < kBriefingBoxes.size(); ++i)
        if (CVTextBox* box = text_box(kBriefingBoxes[i]))
            typing_[i] = box->typing();
    set_element_visible("continue", true);
    set_element_visible("exit", true);
    set_element_visible("loading", false);
    set_element_visible("press", false);
}

void CVLoading::show_only_loading() {
    set_element_visible("continue", false);
    set_element_visible("exit", false);
    set_element_visible("press", false);
    set_element_visible("loading", true);
    // Without this, input during the next load could start the game before level_loaded().
    waiting_for_key_ = false;
}

void CVLoading::prepare(float volume) {
    if (CVWindow* button = element("continue"))
        if (CVSound* click = button->sound("click"))
            click->set_volume(volume);
    if (CVWindow* button = element("exit"))
        if (CVSound* over = button->sound("over"))
            over->set_volume(volume);
    set_state("hidden");
    show_only_loading();
    show_briefing(g_settings.level, g_settings.difficulty);
    if (CVWindow* menu = element("menu")) {
        // Only the first texture is replaced; an empty list has no entry 0 to assign, so one is
        // added.
        if (menu->textures().empty())
            menu->textures().push_back("init.tga");
        else
            menu->textures()[0] = "init.tga";
        VInterfaceServices().load_texture("init.tga");
    }
}

// Each box gets the level's text and types it out from the first letter, as
// the file has it (a "continue" before may have stopped the typing).
void CVLoading::show_briefing(int level, int difficulty) {
    for (std::size_t i = 0; i < kBriefingBoxes.size(); ++i) {
        CVTextBox* box = text_box(kBriefingBoxes[i]);
        if (!box)
            continue;
        box->set_text(VBriefingText(kBriefingBoxes[i], level, difficulty));
        box->set_typing(typing_[i], box->typing_speed());
        box->restart_typing();
    }
}

void CVLoading::level_loaded() {
    set_state("normal");
    set_element_visible("continue", false);
    set_element_visible("loading", false);
    set_element_visible("exit", false);
    set_element_visible("press", true);
    waiting_for_key_ = true;
}

void CVLoading::on_release(const std::string& element) {
    if (element == "continue") {
        // Passing the current speed back changes only the typing flag, so show_briefing() can
        // still reuse the speed.
        for (const char* name : kBriefingBoxes)
            if (CVTextBox* box = text_box(name))
                box->set_typing(false, box->typing_speed());
        set_state("hidden");
        show_only_loading();
        // The button just released has been hidden, so its hover is ended here and the pointer
        // dropped rather than left on an invisible element.
        if (hovered_) {
            hovered_->on_out(0, 0);
            hovered_ = nullptr;
        }
        g_commands.send("game_interface", "start_load_game", "", 0);
    } else if (element == "exit") {
        g_commands.send("change_game_mode", "end_game", "", 0);
    }
}

void CVLoading::after_releases() {
    if (!waiting_for_key_)
        return;
    // The mouse mailbox is narrowed to "up", so its other messages do not start the game. Clearing
    // the flag below keeps "start_game" to one message per loaded level.
    if (HasMessage("interface") || HasMessage("keyboard") || HasMessage("mouse", "up")) {
        g_commands.send("change_game_mode", "start_game", "", 0);
        set_element_visible("press", false);
        waiting_for_key_ = false;
        g_menu_music.stop();
        g_game_music.run();
    }
}
