// The heads-up display (mailbox "game_interface"): the in-game screen drawn
// from "game.int" over the 3-D view. It keeps the player's life, the planet's
// life and the score; shows the gauges, dials, weapon and bonus indicators,
// target markers, arrows towards targets off screen, the rings and the rocket
// lock, and the big and small banners with their sounds; runs the low-life
// alarms (sirens, warning lights in slots 6 and 7, the burning ship after a
// loss); and ends the level 3 s after its "complete" or "lose" banner.
//
// The screen flow owns it (VCreateHud()) and calls:
//   init()              at every level load: "game.int" is read the first
//                       time; life and planet life 100, the score from the
//                       carried score, banners, dials, markers and the lock
//                       cleared;
//   update(dt)          while it is shown (dt: the game's frame time);
//   show(on)            shown: the ship re-announces its weapons, low-life
//                       sirens start again; hidden: the sirens stop and the
//                       warning lights go out;
//   score(), reset_score()  the high-score check after a game;
//   set_indicators(a, b)    the mission's "indicators": non-zero a shows the
//                       planet-life gauge, b the field-energy gauge;
//   mouse_x(), mouse_y()    where the pause screen puts its cursor.
//
// The end of a level: a won level raises the level number and levels open
// (the screen flow writes a change of levels open to the records file),
// carries the score and sends the player through the loading screen
// ("change_interface" "loading"); the sixteenth asks the screen flow for the
// final sequence ("change_interface" "final") and then ends the game
// ("end_game", which the flow holds back until the sequence is over); a lost
// level ends the game ("end_game").
// The trace lines "level N won/lost, score S" go out at that moment.
//
// Element positions are screen pixels (the loader already stretched the
// 1024x768 layout above 1024 pixels wide); offsets of the layout (gauges,
// dials, arrows, banners) are multiplied by the interface scale.
#pragma once

#include "Halcyra/kit/VLightSlots.h"

#include "Velox/core/VObject.h"
#include "Velox/ui/VInterface.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CVSound;
struct CVCommand;

class CVHud : public CVInterface {
public:
    static constexpr float kAlarmLevel = 25.0f;
    static constexpr int kMarkerSets = 15;
    static constexpr float kBigBannerTime = 3.0f;
    static constexpr float kSmallBannerTime = 2.0f;
    static constexpr float kArrowRadius = 281.0f;

    CVHud();
    ~CVHud() override;

    Status init() override;
    Status update(float dt) override;
    void show(bool on) override;

    std::int32_t score() const { return score_; }
    void reset_score() { score_ = 0; }
    virtual void set_indicators(int first, int second);

    // --- state, for tests
    float life() const { return life_; }
    float planet_life() const { return planet_life_; }
    bool lost() const { return lost_; }
    float life_alarm_timer() const { return life_timer_; }
    VHandle lock_handle() const { return lock_handle_; }
    float lock_progress() const { return lock_progress_; }
    // -1 when idle.
    int big_banner() const { return big_.running ? big_.index : -1; }
    int small_banner() const { return small_.running ? small_.index : -1; }
    float aim_x() const { return aim_x_; }
    float aim_y() const { return aim_y_; }
    const CVLightSlot& alarm_light(int i) const { return alarm_lights_[i == 0 ? 0 : 1]; }

    // Test hook: life or planet life set as by hits, alarms included.
    void set_life_for_test(float life, float planet_life);

private:
    struct Banner {
        bool big = true;
        bool running = false;
        int index = 0;
        float timer = 0;
        float speed = 0;
        float h = 0; // height above the centre line
        float left_x = 0, right_x = 0;
        CVWindow* left = nullptr;
        CVWindow* right = nullptr;
        std::array<CVWindow*, 6> messages{};
        CVSound* sound = nullptr;
    };
    // A running "won" or "lost" banner: it ends the level when it runs out, so
    // a later message (a wave starting, the planet in danger) must not take
    // its place; only a loss may replace a win.
    static bool ends_level(const Banner& banner) {
        return banner.big && banner.running && (banner.index == 1 || banner.index == 2);
    }
    struct Arrow {
        CVWindow* arrow = nullptr;
        CVWindow* alternate = nullptr;
        bool near = false;
    };
    struct ArrowPool {
        std::vector<Arrow> slots;
        int used = 0;
    };
    struct MarkerSet {
        CVWindow *t = nullptr, *s = nullptr, *j = nullptr;
        CVTextBox *name = nullptr, *life = nullptr, *dist = nullptr;
    };
    struct Dial {
        CVWindow* element = nullptr;
        float share = 0;
        bool reported = false; // a command came this frame
    };

    // VHud.cpp: set-up, the frame, messages, damage and alarms.
    void find_elements();
    CVWindow* find(std::string_view name) const;
    CVTextBox* find_text(std::string_view name) const;
    void reset_level();
    void read_messages();
    void on_display_message(const CVCommand& message);
    void take_hit(float damage, bool planet);
    void update_alarm_sounds();
    void update_low_life(float dt);
    void release_alarm_lights();
    void add_score(std::string_view points);

    // VHudTargets.cpp: markers, rings, the rocket lock, arrows.
    void begin_targets();
    void on_marker(const CVCommand& message, bool rocket_lead);
    void on_ring_report(const CVCommand& message, bool rockets);
    void on_target_info(const CVCommand& message);
    void on_arrow(const CVCommand& message, ArrowPool& pool, bool with_near);
    void update_lock(float dt);
    void drop_lock();
    void update_ring(CVWindow* ring, bool reported, float x, float y, float speed);
    void finish_targets();

    // VHudPanels.cpp: gauges, dials, indicators, banners and the end of a level.
    void on_weapon(const CVCommand& message);
    void on_bonus_active(const CVCommand& message);
    void on_dial(Dial& dial, std::string_view share);
    void update_dials();
    void update_gauges();
    void apply_zoom_indicators();
    // The cross-hairs on the aiming point, the zoomed view's level pips under them.
    void place_cross_hairs();
    // Both halves and the message sit 100 (big) or 50 (small) x the vertical
    // interface scale above the centre line.
    void start_banner(Banner& banner, int index);
    void update_banner(Banner& banner, float dt);
    void end_level(int index);
    void set_score_text();

    // Elements.
    CVWindow *target_ = nullptr, *target2x_ = nullptr;
    CVWindow *targ_ = nullptr, *targ2_ = nullptr;
    std::array<CVWindow*, 3> lock_stages_{}; // targ2_1 .. targ2_3
    std::array<Dial, 3> field_dials_{};      // field, field2, field3
    Dial timeup_, timedown_;
    Dial* last_field_dial_ = nullptr; // the frame's last dial commands
    Dial* last_time_dial_ = nullptr;
    std::array<CVWindow*, 16> field_dots_{}, timeup_dots_{}, timedown_dots_{};
    std::array<std::array<CVWindow*, 8>, 3> lit_{}, dark_{}; // life, planet, field energy
    CVWindow *laser1_ = nullptr, *laser2_ = nullptr, *rocket1_ = nullptr, *rocket2_ = nullptr;
    std::array<CVWindow*, 5> laser_pips_{}, laser_zoom_pips_{}, rocket_pips_{}, rocket_zoom_pips_{};
    // Elements that keep their place in the layout relative to the aiming
    // point: the offset of their corner from the screen centre.
    std::vector<std::pair<CVWindow*, D3DXVECTOR2>> under_cross_hair_;
    CVWindow *rate_ = nullptr, *rate2_ = nullptr, *targeting_ = nullptr;
    std::array<CVWindow*, 4> bonus_indicators_{}; // repair, lifeup, lifedown, forceup
    CVTextBox* score_text_ = nullptr;
    std::array<MarkerSet, kMarkerSets> markers_{};
    ArrowPool fighter_arrows_, destroyer_arrows_, flagship_arrows_, bonus_arrows_;
    Banner big_, small_;
    CVSound *siren_ = nullptr, *warning_ = nullptr, *done_ = nullptr, *done2_ = nullptr;
    bool loaded_ = false;

    // Level values.
    float life_ = 24, planet_life_ = 24;
    bool lost_ = false;
    bool level_over_ = false;
    int indicators_[2] = {0, 0};
    float permanent_field_ = 0;
    float aim_x_ = 0, aim_y_ = 0;
    bool zoomed_ = false;
    int laser_level_ = 0, rocket_level_ = 0; // 1 .. 5, 0 none announced
    float life_timer_ = -0.1f, planet_timer_ = -0.1f, blink_ = 0;
    float burn_timer_ = 0;
    std::array<CVLightSlot, 2> alarm_lights_;
    std::int32_t shown_score_ = -1;

    // Per frame.
    int markers3_ = 0, markers4_ = 0;
    bool ring_report_ = false, ring2_report_ = false;
    float ring_x_ = 0, ring_y_ = 0, ring2_x_ = 0, ring2_y_ = 0;
    std::vector<VHandle> target_infos_;

    // Rocket lock.
    VHandle lock_handle_ = 0;
    float lock_progress_ = 0;
    bool lock_announced_ = false;
    int lock_stage_ = -1; // element shown: 0 targ, 1 .. 3 targ2_k

protected:
    std::int32_t score_ = 0;
};

std::unique_ptr<CVHud> VCreateHud();
