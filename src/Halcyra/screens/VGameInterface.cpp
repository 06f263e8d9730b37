/*
 * Drives the screen flow as a state machine fed by mailboxes. Each update() runs the work of the
 * current stage, updates the fade overlay, then reads the mailboxes; a request that needs a fade
 * starts it and records what is to happen. When the fade reports black, on_black() carries out the
 * recorded action; when it reports clear, on_clear() hides the overlay and starts what had to wait
 * for a visible picture. Switchable screens are found by name through one table, and current_,
 * base_ and the pending flags are the state the handlers share.
 */
#include "Halcyra/screens/VGameInterface.h"

#include "Halcyra/hud/VHud.h"
#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/screens/VAuthors.h"
#include "Halcyra/screens/VCredits.h"
#include "Halcyra/screens/VDifficultyLevel.h"
#include "Halcyra/screens/VFade.h"
#include "Halcyra/screens/VLoadGame.h"
#include "Halcyra/screens/VLoading.h"
#include "Halcyra/screens/VMainMenu.h"
#include "Halcyra/screens/VOptions.h"
#include "Halcyra/screens/VSplash.h"
#include "Halcyra/screens/VSure.h"
#include "Halcyra/world/VLensFlare.h"

#include "Velox/audio/VAudio.h"
#include "Velox/audio/VMusic.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VStrings.h"

#include <cstdio>

namespace {

constexpr const char* kModule = "VGameInterface";
constexpr const char* kGameMode = "change_game_mode";

// The switchable screens, in the order the flow creates them.
constexpr const char* kScreenNames[] = {"main_menu",    "credits", "options",
                                        "load_game",    "authors", "loading",
                                        "select_level", "sure",    "hud"};

// Gives the place of a name in kScreenNames, which is also its index in screens_: "sure" gives 7,
// where init() puts the pause screen. The two lists must keep the same order, or a switch shows
// the wrong screen. Unknown names give -1.
int ScreenIndex(std::string_view name) {
    for (int i = 0; i < static_cast<int>(std::size(kScreenNames)); ++i)
        if (name == kScreenNames[i])
            return i;
    return -1;
}

// "x,y" as the screens write it; anything else places the mouse at 0,0.
void ParsePosition(std::string_view text, int& x, int& y) {
    x = y = 0;
    std::vector<std::string> fields = SplitArguments(text);
    if (text.empty())
        return;
    // x may already be filled when y fails, so both are cleared again: "12,abc" gives 0,0 and not
    // 12,0. An empty text was accepted above without a trace.
    if (fields.size() < 2 || !VParseInt(fields[0], x) || !VParseInt(fields[1], y)) {
        VTraceBadValue("mouse position", text);
        x = y = 0;
    }
}

bool HasMessage(const char* mailbox, const char* command = nullptr) {
    const CVMailbox* box = g_commands.mailbox(mailbox);
    if (!box)
        return false;
    for (const CVCommand& message : *box)
        if (!command || message.command == command)
            return true;
    return false;
}

void SetSoundVolume(float volume) {
    g_settings.sound_volume = volume;
    g_audio.apply_volume();
}

} // namespace

CVGameInterface::CVGameInterface(float sound_volume) : saved_sound_volume_(sound_volume) {}

// Defined here because the header only forward-declares the screens, and unique_ptr needs the
// complete types to delete them.
CVGameInterface::~CVGameInterface() = default;

// The screens are created here and not in the constructor, where a virtual call to create_hud()
// would not reach a derived class. All of them exist before the first one is initialised, and the
// first failure ends the start-up with its status.
Status CVGameInterface::init() {
    main_menu_ = std::make_unique<CVMainMenu>();
    credits_ = std::make_unique<CVCredits>();
    options_ = std::make_unique<CVOptions>();
    load_game_ = std::make_unique<CVLoadGame>();
    authors_ = std::make_unique<CVAuthors>();
    loading_ = std::make_unique<CVLoading>();
    select_level_ = std::make_unique<CVDifficultyLevel>();
    sure_ = std::make_unique<CVSure>();
    hud_ = create_hud();
    fade_ = std::make_unique<CVFade>();
    splash_ = std::make_unique<CVSplash>();
    // Same order as kScreenNames. The fade and the splash are left out: they can't be switched to
    // by name, and the fade has to stay up when hide_all() clears the screens behind it.
    screens_ = {main_menu_.get(),    credits_.get(), options_.get(),
                load_game_.get(),    authors_.get(), loading_.get(),
                select_level_.get(), sure_.get(),    hud_.get()};

    CVInterface* in_order[] = {main_menu_.get(),    credits_.get(), options_.get(),
                               load_game_.get(),    authors_.get(), loading_.get(),
                               select_level_.get(), sure_.get(),    hud_.get(),
                               fade_.get(),         splash_.get()};
    for (CVInterface* screen : in_order) {
        Status status = screen->init();
        if (Failed(status)) {
            VTraceError(kModule, __LINE__, status);
            return status;
        }
    }
    if (g_settings.lens) {
        // The flare is an ornament: without its table the game runs without it.
        lens_flare_ = VCreateLensFlare();
        Status status = lens_flare_->init();
        if (Failed(status)) {
            VTraceError(kModule, __LINE__, status);
            VTrace("lens flare: can't init it, the game runs without it\n");
            lens_flare_.reset();
        }
    }
    // The main menu is made current beneath the logo without switch_to(), which would restore the
    // sound volume too early; on_black() does that when stage 5 ends.
    main_menu_->show(true);
    current_ = main_menu_.get();
    fade_from_black();
    splash_->show(true);
    splash_->set_picture("logo.jpg");
    return S_OK;
}

std::unique_ptr<CVHud> CVGameInterface::create_hud() {
    return VCreateHud();
}

std::unique_ptr<CVGameInterface> VCreateGameInterface(float sound_volume) {
    return std::make_unique<CVGameInterface>(sound_volume);
}

// ---------------------------------------------------------------------------
// Queries

std::string_view CVGameInterface::current_name() const {
    // Before init() both current_ and the table are null; without the test of the entry, null
    // would match null and the answer would be "main_menu".
    for (int i = 0; i < kScreenCount; ++i)
        if (screens_[i] && screens_[i] == current_)
            return kScreenNames[i];
    return {};
}

CVInterface* CVGameInterface::screen(std::string_view name) const {
    int index = ScreenIndex(name);
    return index < 0 ? nullptr : screens_[index];
}

// enter_on_black_ stays set until the fade has cleared, so this also covers the second half of the
// fade into a game.
bool CVGameInterface::pending_action() const {
    return leave_on_black_ || exit_on_black_ || enter_on_black_ || final_on_black_ ||
           start_loading_ || !pending_.empty();
}

bool CVGameInterface::menus_ready() const {
    return stage_ == 6 && !in_game_ && !playing_ && fade_ && fade_->idle() && !pending_action();
}

bool CVGameInterface::waiting_for_start() const {
    return loading_ && current_ == loading_.get() && loading_->waiting_for_key();
}

int CVGameInterface::hud_mouse_x() const {
    return hud_ ? hud_->mouse_x() : 0;
}

int CVGameInterface::hud_mouse_y() const {
    return hud_ ? hud_->mouse_y() : 0;
}

std::string CVGameInterface::current_mouse_position() const {
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d", current_ ? current_->mouse_x() : 0,
                  current_ ? current_->mouse_y() : 0);
    return text;
}

// ---------------------------------------------------------------------------
// Update

Status CVGameInterface::update(float dt) {
    if (!fade_)
        return S_OK; // not initialised
    if (start_loading_)
        start_loading_level();
    stage_work(dt, skip_requested());
    update_screen(fade_.get(), dt);

    read_game_interface();
    read_keyboard();
    read_mouse();
    read_game_mode();
    read_change_interface();
    read_return_interface();

    // Progress reaches the disk as soon as it is made (a won or lost level, the
    // pause screen's "yes"), not only with the next name entry.
    credits_->sync_levels_open(g_frame_time);
    if (!announced_ready_ && menus_ready()) {
        announced_ready_ = true;
        VTrace("screen flow: menus ready\n");
    }
    return S_OK;
}

void CVGameInterface::update_screen(CVInterface* screen, float dt) {
    Status status = screen->update(dt);
    if (Failed(status))
        VTraceError(kModule, __LINE__, status);
}

// A skip counts only with the fade at rest and the stage timer under 3 s. For the logo,
// stage_work() narrows this to the first second; for the final text it covers the typing and the
// first 3 s after it.
bool CVGameInterface::skip_requested() const {
    if (stage_timer_ >= 3 || !fade_->idle())
        return false;
    return HasMessage("interface") || HasMessage("keyboard") || HasMessage("mouse", "up");
}

void CVGameInterface::start_menu_music() {
    g_menu_music.load_track("mainmenu2.mp3", true);
    g_menu_music.run();
}

void CVGameInterface::stage_work(float dt, bool skip) {
    switch (stage_) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
        update_screen(splash_.get(), dt);
        stage_timer_ += dt;
        // The timer sits far below zero until on_clear() sets it to 0 with the logo fully up. A
        // skip at 0.5 s acts at once, one at 1.5 s is ignored, and the logo ends by itself past 3
        // s. Changing the stage keeps this from firing again during the fade.
        if (stage_ == 2 && (stage_timer_ > 3 || (stage_timer_ <= 1 && skip))) {
            if (stage_timer_ <= 3)
                VTrace("screen flow: logo skipped\n");
            stage_ = 5;
            fade_to_black();
            stage_timer_ = -100;
            start_menu_music();
        }
        break;
    case 7:
        update_screen(splash_.get(), dt);
        // The timer waits for the text to be typed out, then runs for 10 s.
        if (!splash_->text_typing()) {
            // A negative timer means the wait has not begun: on_clear() leaves -300 here, and the
            // first frame after the typing sets 0 instead of adding dt.
            if (stage_timer_ < 0)
                stage_timer_ = 0;
            else
                stage_timer_ += dt;
        }
        if (stage_timer_ > 10 || skip) {
            splash_->stop_text_typing();
            // The stage has to be 6 before the screen turns black, since on_black() in stage 7
            // would only fade back and leave leave_on_black_ unserved.
            stage_ = 6;
            start_menu_music();
            block_current();
            leave_on_black_ = true;
            g_settings.game_active = false;
            game_entered_ = false;
            load_game_->refresh_slots();
            fade_to_black();
        }
        break;
    case 6:
        update_screens(dt);
        break;
    default:
        break;
    }
}

// Outside a game the menus are updated, hidden or not; in a paused game just the pause screen and
// the options reachable from it; in play just the display. The loading screen is in the menu list,
// so it needs in_game_ to stay false while a level loads.
void CVGameInterface::update_screens(float dt) {
    if (lens_flare_)
        update_screen(lens_flare_.get(), dt);
    if (in_game_) {
        if (playing_) {
            if (hud_->is_active())
                update_screen(hud_.get(), dt);
        } else {
            update_screen(sure_.get(), dt);
            update_screen(options_.get(), dt);
        }
    } else {
        CVInterface* menus[] = {main_menu_.get(), credits_.get(), options_.get(),
                                load_game_.get(), authors_.get(), select_level_.get(),
                                sure_.get(),      loading_.get()};
        for (CVInterface* screen : menus)
            update_screen(screen, dt);
    }
    // The final picture stays up while the screen fades out of the game.
    if (splash_->is_active())
        update_screen(splash_.get(), dt);
}

// Initialises the display anew for the level, then sends "in_game" before "in_game2". in_game_ is
// still false, so the loading screen stays up until "start_game" has faded to black.
void CVGameInterface::start_loading_level() {
    loading_in_progress_ = true;
    Status status = hud_->init();
    loading_in_progress_ = false;
    if (Failed(status))
        VTraceError(kModule, __LINE__, status);
    g_commands.send(kGameMode, "in_game", "1", 0);
    g_commands.send(kGameMode, "in_game2", "1", 0);
    start_loading_ = false;
    pending_.clear();
    g_settings.game_active = false;
}

// ---------------------------------------------------------------------------
// Fades and the actions waiting for them

void CVGameInterface::fade_to_black() {
    fade_->show(true);
    fade_->fade_to_black();
}

void CVGameInterface::fade_from_black() {
    fade_->show(true);
    fade_->fade_from_black();
}

void CVGameInterface::block_current() {
    if (current_)
        current_->block_input(true);
}

// Serves one recorded action per black screen, by priority: final, leave, enter, exit, then a
// pending screen. With nothing recorded it just fades back.
void CVGameInterface::on_black() {
    if (stage_ == 5) {
        stage_ = 6;
        splash_->show(false); // the logo gives way to the main menu
        main_menu_->mouse_move(mouse_x_, mouse_y_);
        fade_from_black();
        SetSoundVolume(saved_sound_volume_);
        return;
    }
    if (stage_ != 6) {
        fade_from_black();
        return;
    }
    // The final sequence comes first: it leaves the game itself when its
    // text is done, so an "end_game" of the same moment waits for it.
    if (final_on_black_) {
        final_on_black_ = false;
        stage_ = 7;
        hide_all();
        splash_->show(true);
        splash_->set_picture("final.tga");
        splash_->start_text(Text("final"));
        g_game_music.stop();
        g_menu_music.load_track("mainmenu.mp3", false);
        g_menu_music.run();
        fade_from_black();
        g_settings.game_active = false;
        game_entered_ = false;
        VTrace("screen final\n");
    } else if (leave_on_black_) {
        // Just the messages go out here; read_game_mode() clears in_game_ and playing_ on reading
        // them, and enter_or_leave() picks the menu screen.
        leave_on_black_ = false;
        g_commands.send(kGameMode, "game_on", "0", 0);
        g_commands.send(kGameMode, "in_game", "0", 0);
        fade_from_black();
    } else if (enter_on_black_) {
        // The flag stays set until the fade has cleared (on_clear).
        in_game_ = true;
        hide_all();
        if (playing_) {
            switch_to("hud", "0,0");
            g_settings.paused = false;
            g_settings.game_active = true;
        } else {
            char position[32];
            std::snprintf(position, sizeof position, "%d,%d", hud_mouse_x(), hud_mouse_y());
            switch_to("sure", position);
            g_settings.paused = true;
            g_settings.game_active = false;
        }
        fade_from_black();
    } else if (exit_on_black_) {
        g_commands.send("exit", "", "", 0);
    } else {
        fade_from_black();
        if (!pending_.empty()) {
            std::string name = std::move(pending_);
            // A moved-from string has no guaranteed content, and pending_action() tests pending_
            // for being empty.
            pending_.clear();
            switch_to(name, pending_arguments_);
        }
    }
}

void CVGameInterface::on_clear() {
    fade_->show(false);
    if (stage_ >= 0 && stage_ <= 3) {
        stage_timer_ = 0;
        VTrace("screen logo\n");
    } else if (stage_ == 4 || stage_ == 7)
        stage_timer_ = -300;
    if (enter_on_black_) {
        g_settings.game_active = true;
        enter_on_black_ = false;
        game_entered_ = true;
        VTrace("screen flow: game entered\n");
    }
    if (start_loading_)
        start_loading_level();
    // Loading begins only once the loading screen is fully visible: read_game_interface() picks
    // this message up and sets start_loading_ for start_loading_level().
    if (current_ == loading_.get())
        g_commands.send("game_interface", "start_load_game", "", 0);
}

// ---------------------------------------------------------------------------
// Mailboxes

void CVGameInterface::read_game_interface() {
    const CVMailbox* box = g_commands.mailbox("game_interface");
    if (!box)
        return;
    for (const CVCommand& message : *box) {
        if (message.command == "fade_in") {
            on_black();
        } else if (message.command == "fade_out") {
            on_clear();
        } else if (message.command == "indicators") {
            std::vector<std::string> fields = SplitArguments(message.arguments);
            int first = 0, second = 0;
            if (fields.size() >= 2 && VParseInt(fields[0], first) && VParseInt(fields[1], second))
                hud_->set_indicators(first, second);
            else
                VTraceBadValue("indicators", message.arguments);
        } else if (message.command == "start_load_game") {
            start_loading_ = true;
        }
    }
}

void CVGameInterface::read_keyboard() {
    const CVMailbox* box = g_commands.mailbox("keyboard");
    if (!box)
        return;
    for (const CVCommand& message : *box)
        if (message.command == "esc" && message.arguments == "0")
            toggle_pause();
}

// The cursor moves while no menu is up to see it (during the start-up logo
// the pointer may already rest over the window): the first menu starts there.
void CVGameInterface::read_mouse() {
    const CVMailbox* box = g_commands.mailbox("mouse");
    if (!box)
        return;
    for (const CVCommand& message : *box) {
        if (message.command != "move")
            continue;
        std::vector<std::string> fields = SplitArguments(message.arguments);
        int x = 0, y = 0;
        if (fields.size() >= 2 && VParseInt(fields[0], x) && VParseInt(fields[1], y)) {
            mouse_x_ = x;
            mouse_y_ = y;
        }
    }
}

void CVGameInterface::toggle_pause() {
    // A fade or an action waiting for one would be frozen half-way by a pause.
    if (!in_game_ || stage_ != 6 || !fade_->idle() || pending_action())
        return;
    if (playing_) {
        // playing_ false with in_game_ true is the paused state: update_screens() then runs the
        // pause screen and the options instead of the display.
        playing_ = false;
        g_time_scale = 0;
        hide_all();
        char position[32];
        std::snprintf(position, sizeof position, "%d,%d", hud_mouse_x(), hud_mouse_y());
        switch_to("sure", position);
        g_settings.paused = true;
        g_settings.game_active = false;
    } else {
        playing_ = true;
        g_time_scale = 1.0f;
        enter_or_leave(true);
    }
}

void CVGameInterface::read_game_mode() {
    const CVMailbox* box = g_commands.mailbox(kGameMode);
    if (!box)
        return;
    bool changed = false;
    for (const CVCommand& message : *box) {
        const std::string& command = message.command;
        if (command == "game_on") {
            in_game_ = message.arguments == "1";
            changed = true;
        } else if (command == "in_game") {
            playing_ = message.arguments == "1";
            g_commands.send("space_camera", "first_frame", "", 1);
            // Before the game is entered, as after a load, "in_game" just sets playing_ and the
            // loading screen stays; once entered, it switches between display and pause screen.
            if (game_entered_)
                changed = true;
        } else if (command == "new_game") {
            // Starts without a loading screen or a fade: the display is initialised at once, and
            // the two messages bring it up through enter_or_leave().
            block_current();
            loading_in_progress_ = true;
            Status status = hud_->init();
            loading_in_progress_ = false;
            if (Failed(status))
                VTraceError(kModule, __LINE__, status);
            g_commands.send(kGameMode, "game_on", "1", 0);
            g_commands.send(kGameMode, "in_game", "1", 0);
        } else if (command == "start_game") {
            g_frame_time = 0;
            fade_to_black();
            g_settings.game_active = false;
            enter_on_black_ = true;
        } else if (command == "end_game") {
            fade_to_black();
            block_current();
            leave_on_black_ = true;
            // The game stops counting as active when the fade starts, not when the screen is
            // black. With game_entered_ cleared, an "in_game" read in between doesn't switch
            // screens by itself.
            g_settings.game_active = false;
            game_entered_ = false;
            load_game_->refresh_slots();
        } else if (command == "exit_game") {
            fade_to_black();
            block_current();
            exit_on_black_ = true;
        } else if (command == "game_loaded") {
            loading_->level_loaded();
            VTrace("screen loading: level loaded\n");
        }
    }
    // Done after the loop so that "game_on" and "in_game" of one frame count together. With both
    // "0", acting on "game_on" alone would still find playing_ true and switch back to the
    // display.
    if (changed)
        enter_or_leave(playing_);
}

void CVGameInterface::read_change_interface() {
    const CVMailbox* box = g_commands.mailbox("change_interface");
    if (!box || box->empty())
        return;
    const CVCommand& first = (*box)[0];
    if (first.command == "final") {
        final_on_black_ = true;
        fade_to_black();
        return;
    }
    // An unknown name is dropped before it reaches switch_to(), which would hide the screens and
    // show none.
    if (ScreenIndex(first.command) < 0) {
        VTraceBadValue("screen name", first.command);
        return;
    }
    pending_ = first.command;
    pending_arguments_ = first.arguments;
    if (in_game_ && pending_ == "options") {
        std::string name = std::move(pending_);
        pending_.clear();
        switch_to(name, pending_arguments_);
    } else {
        fade_to_black();
        block_current();
    }
}

void CVGameInterface::read_return_interface() {
    const CVMailbox* box = g_commands.mailbox("return_interface");
    if (!box || box->empty())
        return;
    pending_ = base_;
    pending_arguments_ = (*box)[0].arguments;
    // Options opened from a pause leave base_ at "sure", so the way back is known here and needs
    // no fade either.
    if (in_game_ && base_ == "sure") {
        std::string name = std::move(pending_);
        pending_.clear();
        switch_to(name, pending_arguments_);
    } else {
        fade_to_black();
        block_current();
    }
}

// ---------------------------------------------------------------------------
// Switching

void CVGameInterface::hide_all() {
    for (CVInterface* screen : screens_)
        screen->show(false);
    splash_->show(false);
}

void CVGameInterface::enter_or_leave(bool playing) {
    // Read before switch_to() changes current_, so the next screen's cursor starts where the last
    // one was.
    std::string position = current_mouse_position();
    hide_all();
    if (playing) {
        switch_to("hud", "0,0");
        g_settings.paused = false;
        g_settings.game_active = true;
    } else if (in_game_) {
        char text[32];
        std::snprintf(text, sizeof text, "%d,%d", hud_mouse_x(), hud_mouse_y());
        switch_to("sure", text);
        g_settings.paused = true;
        g_settings.game_active = false;
    } else {
        // The game is over: the high scores when the score enters the table.
        // The pause screen's "yes" resumed the game behind the fade that
        // leaves it; no game is played in the menus.
        g_settings.paused = false;
        g_settings.game_active = false;
        std::int32_t score = hud_->score();
        if (credits_->qualifies(score)) {
            switch_to("credits", position);
            credits_->add_record("", score);
            // Reset so that the score just entered can't qualify a second time on the next way
            // out.
            hud_->reset_score();
        } else {
            switch_to("main_menu", position);
        }
    }
}

void CVGameInterface::prepare_loading() {
    // A volume of 0 may be the mute set below by an earlier call, so it doesn't replace the saved
    // one: with 0.8 saved, a second loading in a row still comes back to 0.8. A 0 chosen on the
    // options screen is kept, since switch_to() stores it on leaving that screen.
    if (g_settings.sound_volume != 0)
        saved_sound_volume_ = g_settings.sound_volume;
    SetSoundVolume(0);
    loading_->prepare(saved_sound_volume_);
    start_loading_ = false;
    in_game_ = false;
    playing_ = false;
    game_entered_ = false;
    g_settings.game_active = false;
    // With no carried score, as after a choice on the load-game screen, the music is left as it
    // is. Otherwise the game's music gives way to the menu track.
    if (g_settings.carried_score != 0) {
        g_game_music.stop();
        start_menu_music();
    }
}

void CVGameInterface::switch_to(const std::string& name, std::string_view position) {
    int index = ScreenIndex(name);
    // A volume set on the options screen is the one to come back to.
    if (current_ == options_.get() && name != "options")
        saved_sound_volume_ = g_settings.sound_volume;
    if (name == "main_menu" || name == "credits" || name == "sure" || name == "hud")
        base_ = name;
    // These screens take over the present volume, while the menu and the display put the saved one
    // back: loading mutes to 0 with 0.8 saved, and the switch to "hud" makes it 0.8 again.
    if (name == "credits" || name == "options" || name == "load_game" || name == "authors" ||
        name == "select_level" || name == "sure")
        saved_sound_volume_ = g_settings.sound_volume;
    else if (name == "main_menu" || name == "hud")
        SetSoundVolume(saved_sound_volume_);
    else if (name == "loading")
        prepare_loading();

    hide_all();
    if (index < 0)
        return;
    current_ = screens_[index];
    current_->show(true);
    int x = 0, y = 0;
    ParsePosition(position, x, y);
    // The table holds CVInterface pointers; an entry that is not a CVScreen gives null here and
    // its position is ignored.
    if (auto* menu = dynamic_cast<CVScreen*>(current_))
        menu->place_mouse(x, y);
    VTrace("screen %s\n", name.c_str());
}
