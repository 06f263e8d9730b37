#include "Halcyra/screens/VLoading.h"

#include "Velox/audio/VMusic.h"
#include "Velox/audio/VSound.h"
#include "Velox/core/VCommand.h"

namespace {

const char* const kBriefing[] = {"episode", "level", "text", "weapon", "task", "diff"};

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

CVLoading::CVLoading() : CVScreen("loading.int", "VLoading", false) {}

void CVLoading::init_screen() {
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
    if (CVWindow* menu = element("menu")) {
        if (menu->textures().empty())
            menu->textures().push_back("init.tga");
        else
            menu->textures()[0] = "init.tga";
        VInterfaceServices().load_texture("init.tga");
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
        for (const char* name : kBriefing)
            if (CVTextBox* box = text_box(name))
                box->set_typing(false, box->typing_speed());
        set_state("hidden");
        show_only_loading();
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
    if (HasMessage("interface") || HasMessage("keyboard") || HasMessage("mouse", "up")) {
        g_commands.send("change_game_mode", "start_game", "", 0);
        set_element_visible("press", false);
        waiting_for_key_ = false;
        g_menu_music.stop();
        g_game_music.run();
    }
}
