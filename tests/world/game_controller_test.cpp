// The game controller's frame and its level switches, driven without a window:
// the base frame and input polling are stubbed, every object the controller
// creates comes from the test's factories and writes what happens to it into a
// journal.
#include "Halcyra/app/VGame.h"
#include "Halcyra/kit/VFighterList.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The fakes and factories hold this by reference, so one journal shows the order of events across
// objects. The statuses are read at the moment of each call, which lets a test make a later load
// fail although the game was built long before.
struct CVJournal {
    std::vector<std::string> events;
    std::vector<float> dts;
    Status mission_status = S_OK;
    Status camera_status = S_OK;
    Status explosions_status = S_OK;
    int missions = 0;
    // Runs inside the last entity's update (the sound cache's place in the loop).
    std::function<void()> in_last_entity;

    // Stamps the event with the volume at that moment, in the six decimals of std::to_string: a
    // muted event ends in "volume 0.000000", one at 0.8 in "volume 0.800000". Update events bypass
    // this and are pushed bare, so tests can compare them as whole strings.
    void log(std::string event) {
        events.push_back(std::move(event) + " volume " + std::to_string(g_settings.sound_volume));
    }
    // Matches at the start of an event only, so "mission init 4" finds "mission init 4 volume
    // 0.000000". A caller that also cares about the volume passes the longer text.
    bool has(const std::string& prefix) const {
        for (const std::string& e : events)
            if (e.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
};

class CVFakeEntity : public CVObject {
public:
    CVFakeEntity(CVJournal& journal, std::string name)
        : journal_(journal), name_(std::move(name)) {}
    Status update(float dt) override {
        journal_.events.push_back(name_ + " update");
        journal_.dts.push_back(dt);
        // The hook runs after this entity's own event and in the middle of the frame's walk, so
        // commands it sends arrive while the frame is under way, before its sweep.
        if (name_ == "cache" && journal_.in_last_entity)
            journal_.in_last_entity();
        // Read on return, so a test can set a failure on the entity before handing it to the game.
        return status;
    }
    Status status = S_OK;

private:
    CVJournal& journal_;
    std::string name_;
};

class CVFakeCamera : public CVSpaceCamera {
public:
    CVFakeCamera(CVJournal& journal, int level) : CVSpaceCamera(level), journal_(journal) {}
    // The demo flag kept by load() tells the two kinds of camera apart here, and the volume in the
    // entry shows whether the old camera was destroyed while the sound was muted.
    ~CVFakeCamera() override {
        journal_.log(std::string(demo_ ? "menu" : "game") + " camera gone");
    }
    Status load(bool demo) override {
        demo_ = demo;
        journal_.log(std::string(demo ? "menu" : "game") + " camera load");
        // Only a game camera can be made to fail. The menu camera still loads while camera_status
        // is E_FAIL, which the way back to the menus depends on.
        return demo ? S_OK : journal_.camera_status;
    }
    void set_active(bool on) override {
        journal_.log(std::string("camera active ") + (on ? "1" : "0"));
        // Passed on to the real camera after logging, so its active state changes as it would in
        // the game; set_weapons() below only writes to the journal.
        CVSpaceCamera::set_active(on);
    }
    void set_weapons(int laser, int rocket, bool initial) override {
        journal_.log("weapons " + std::to_string(laser) + "," + std::to_string(rocket) + "," +
                     (initial ? "initial" : "later"));
    }
    Status update(float) override { return S_OK; }

private:
    CVJournal& journal_;
};

class CVFakeMission : public CVMission {
public:
    CVFakeMission(CVJournal& journal, int level) : CVMission(level), journal_(journal) {}
    ~CVFakeMission() override { journal_.log("mission gone"); }
    Status init() override {
        journal_.log("mission init " + std::to_string(level_));
        return journal_.mission_status;
    }
    // The two kinds differ so that swapped arguments would show: the camera has to journal
    // "weapons 7,5,initial", not "5,7".
    int laser_kind() const override { return 7; }
    int rocket_kind() const override { return 5; }

private:
    CVJournal& journal_;
};

class CVFakeExplosions : public CVExplosionManager {
public:
    explicit CVFakeExplosions(CVJournal& journal) : journal_(journal) {}
    Status init() override { return journal_.explosions_status; }
    Status update(float) override {
        journal_.events.push_back("explosions update");
        return S_OK;
    }

private:
    CVJournal& journal_;
};

class CVTestGame : public VGame {
public:
    // Factories() is static because it runs before the base class is constructed. The journal has
    // to exist by then and outlive the game, as the fakes write to it from their destructors.
    explicit CVTestGame(CVJournal& journal) : VGame(Factories(journal)) { set_rendering(false); }
    int base_frames = 0;

protected:
    Status base_frame() override {
        ++base_frames;
        return S_OK;
    }
    void poll_input() override {}

private:
    static CVGameFactories Factories(CVJournal& journal) {
        CVGameFactories f;
        f.screen_flow = [&journal](float) {
            struct CVFlow : CVGameInterface {
                CVFlow(CVJournal& j) : CVGameInterface(0), journal(j) {}
                Status update(float dt) override {
                    journal.events.push_back("flow update");
                    journal.dts.push_back(dt);
                    return S_OK;
                }
                CVJournal& journal;
            };
            return std::make_unique<CVFlow>(journal);
        };
        f.sound_cache = [&journal] { return std::make_unique<CVFakeEntity>(journal, "cache"); };
        f.space_camera = [&journal](int level) {
            return std::make_unique<CVFakeCamera>(journal, level);
        };
        f.mission = [&journal](int level) {
            // Counted when the mission is made, before its init() runs, so a mission that fails to
            // initialise counts too.
            ++journal.missions;
            return std::make_unique<CVFakeMission>(journal, level);
        };
        f.explosion_manager = [&journal] { return std::make_unique<CVFakeExplosions>(journal); };
        return f;
    }
};

class GameController : public ::testing::Test {
protected:
    void SetUp() override {
        // The working directory belongs to the whole process; TearDown puts it back so that other
        // tests don't run in the game's folder.
        previous_ = fs::current_path();
        fs::current_path(VELOX_GAME_DIR); // the ship points tables are read from here
        VCloseArchives();
        ASSERT_GE(OpenArchives(), 0);
        g_commands.clear();
        g_settings.sound_volume = 0.8f;
        // Level indices count from zero: 4 gives "mission init 4" in the journal but "level 5
        // started" in the trace.
        g_settings.level = 4;
        g_settings.game_loaded = false;
        g_frame_time = 0.02f;
        g_time_scale = 1.0f;
        g_active = true;
        ASSERT_GE(game.init_game(), 0);
        // init_game() already loads the menu camera, which writes to the journal. Clearing it here
        // lets each test see just the events of its own frames.
        journal.events.clear();
        journal.dts.clear();
    }
    void TearDown() override {
        g_active = true;
        g_time_scale = 1.0f;
        g_commands.clear();
        VCloseArchives();
        fs::current_path(previous_);
    }
    // With keep 0 a command sent before step() is there for that frame and swept at its end, so a
    // test has to send it again for another frame.
    void Send(const char* command, const char* arguments, int keep = 0) {
        g_commands.send("change_game_mode", command, arguments, keep);
    }
    // Compares the command alone and ignores its arguments. A mailbox that doesn't exist counts as
    // holding no such message.
    bool HasMessage(const char* mailbox, const char* command) {
        const CVMailbox* box = g_commands.mailbox(mailbox);
        if (box)
            for (const CVCommand& m : *box)
                if (m.command == command)
                    return true;
        return false;
    }

    fs::path previous_;
    // Declared before the game, so it is destroyed after it: the cameras and missions still write
    // their last entries when the game goes, which is after TearDown.
    CVJournal journal;
    CVTestGame game{journal};
};

TEST_F(GameController, StartsInTheMenuWorldWithTheVolumeMuted) {
    EXPECT_NE(game.screen_flow(), nullptr);
    ASSERT_NE(game.menu_camera(), nullptr);
    EXPECT_TRUE(game.menu_camera()->demo());
    EXPECT_GE(game.menu_camera()->level_index(), 0);
    EXPECT_LT(game.menu_camera()->level_index(), 16);
    EXPECT_EQ(game.game_camera(), nullptr);
    EXPECT_EQ(game.entities().size(), 3u) << "screen flow, sound cache, menu camera";
    EXPECT_EQ(game.entities()[0].get(), game.screen_flow());
    EXPECT_EQ(g_settings.sound_volume, 0.0f) << "the screen flow restores it after the fade";
    // No step has run in this test, so the one base frame comes from init_game() itself.
    EXPECT_EQ(game.base_frames, 1);
}

TEST_F(GameController, FrameOrderFailuresInactivityAndTimeScale) {
    // A failed entity stops the walk: the ones after it are not updated.
    auto failing = std::make_unique<CVFakeEntity>(journal, "failing");
    failing->status = E_FAIL;
    game.add_entity(std::move(failing));
    game.add_entity(std::make_unique<CVFakeEntity>(journal, "after"));
    g_commands.send("probe", "x", "", 0);
    game.step();
    // The menu camera is updated between the cache and the failing entity, but its fake update
    // journals nothing. Comparing the whole list also proves that "after" was not reached.
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"flow update", "cache update", "failing update"}));
    EXPECT_TRUE(g_commands.mailbox("probe")->empty()) << "the frame still sweeps";

    // Inactive frames neither update nor sweep.
    journal.events.clear();
    g_active = false;
    g_commands.send("probe", "x", "", 0);
    ASSERT_GE(game.frame(), 0);
    EXPECT_TRUE(journal.events.empty());
    // The step above emptied the mailbox, so the one command left is the probe sent while the game
    // was inactive.
    EXPECT_EQ(g_commands.mailbox("probe")->size(), 1u);

    // Time scale 0 still updates every entity, with 0.
    g_active = true;
    g_time_scale = 0;
    // The first step recorded times at scale 1, which would fail the check for zeros below.
    journal.dts.clear();
    ASSERT_GE(game.frame(), 0);
    // Without this check the loop would pass on an empty list, that is, when no entity was updated
    // at all.
    ASSERT_FALSE(journal.dts.empty());
    for (float dt : journal.dts)
        EXPECT_EQ(dt, 0.0f);
}

TEST_F(GameController, KeepZeroStartFromTheLastEntityStartsOneLevel) {
    // Two starts in one frame, sent by the last entity with keep 0.
    journal.in_last_entity = [&] {
        Send("in_game2", "1");
        Send("in_game2", "1");
        // Clears itself so that the next frame doesn't send two more starts.
        journal.in_last_entity = nullptr;
    };
    const float volume = 0.8f;
    g_settings.sound_volume = volume;
    g_settings.weapon_value2 = 3;
    // Puts an object of the old world on the shared list; the switch destroys this camera, so the
    // list has to be empty afterwards.
    g_fighter_list.add(game.menu_camera());
    game.step();
    EXPECT_EQ(journal.missions, 1);
    ASSERT_NE(game.game_camera(), nullptr);
    EXPECT_EQ(game.menu_camera(), nullptr);
    EXPECT_EQ(game.game_camera()->level_index(), 4);
    EXPECT_FALSE(game.game_camera()->demo());
    EXPECT_NE(game.explosion_manager(), nullptr);
    EXPECT_TRUE(g_settings.game_loaded);
    EXPECT_EQ(g_settings.weapon_value2, 0.0f);
    EXPECT_EQ(g_fighter_list.size(), 0u);
    ASSERT_EQ(game.entities().size(), 4u);
    EXPECT_EQ(game.entities()[2].get(), game.game_camera()) << "camera, then mission";
    EXPECT_EQ(game.entities()[3].get(), game.mission());
    // Everything during the switch happened muted; the volume came back.
    for (const std::string& e : journal.events) {
        // Bare update events carry no volume and are skipped; the entries written by log() must
        // read zero.
        if (e.find("volume") != std::string::npos) {
            EXPECT_NE(e.find("volume 0.000000"), std::string::npos) << e;
        }
    }
    EXPECT_TRUE(journal.has("mission init 4"));
    EXPECT_TRUE(journal.has("weapons 7,5,initial"));
    EXPECT_EQ(g_settings.sound_volume, volume);
    // The second start was swept unprocessed.
    EXPECT_FALSE(HasMessage("change_game_mode", "in_game2"));

    // "game_loaded" is there for the whole next frame, and gone after it.
    bool seen_next_frame = false;
    // The hook looks from inside the next frame's update, so it proves that "game_loaded" outlived
    // the sweep of the frame that sent it. The check after step() then shows that the second sweep
    // took it.
    journal.in_last_entity = [&] {
        seen_next_frame = HasMessage("change_game_mode", "game_loaded");
    };
    game.step();
    EXPECT_TRUE(seen_next_frame);
    EXPECT_FALSE(HasMessage("change_game_mode", "game_loaded"));
    EXPECT_EQ(journal.missions, 1);
}

TEST_F(GameController, LeavingAndRestartingLevels) {
    // "in_game" "0" in the menu world and arguments other than exactly "1" / "0"
    // are ignored.
    CVSpaceCamera* menu = game.menu_camera();
    Send("in_game", "0");
    Send("in_game2", "1 ");
    Send("in_game2", "0");
    game.step();
    // The same pointer as before shows that the menu camera was left alone, not rebuilt.
    EXPECT_EQ(game.menu_camera(), menu);
    EXPECT_EQ(journal.missions, 0);

    Send("in_game2", "1");
    game.step();
    ASSERT_NE(game.game_camera(), nullptr);
    // A start while a level runs replaces the camera and the mission.
    journal.events.clear();
    Send("in_game2", "1");
    game.step();
    EXPECT_EQ(journal.missions, 2);
    EXPECT_TRUE(journal.has("camera active 0"));
    EXPECT_TRUE(journal.has("mission gone"));
    EXPECT_TRUE(journal.has("game camera gone"));
    EXPECT_EQ(game.entities().size(), 4u);

    // Leaving rebuilds the menu camera while the game-loaded flag is set.
    g_settings.sound_volume = 0.6f;
    journal.events.clear();
    Send("in_game", "0");
    game.step();
    EXPECT_EQ(game.game_camera(), nullptr);
    EXPECT_EQ(game.mission(), nullptr);
    EXPECT_EQ(game.explosion_manager(), nullptr);
    ASSERT_NE(game.menu_camera(), nullptr);
    // The volume is part of the text here: leaving has to mute before it switches the old camera
    // off, and the 0.6 set above must be back at the end.
    EXPECT_TRUE(journal.has("camera active 0 volume 0.000000"));
    EXPECT_TRUE(journal.has("menu camera load volume 0.000000"));
    EXPECT_EQ(g_settings.sound_volume, 0.6f);
    EXPECT_EQ(game.entities().size(), 3u);
}

TEST_F(GameController, AFailedLoadGoesBackToTheMenus) {
    const struct {
        const char* what;
        // A pointer to a member picks the status that fails in this case; the reset at the top of
        // the loop keeps the other two at S_OK.
        Status CVJournal::*status;
    } cases[] = {{"mission", &CVJournal::mission_status},
                 {"camera", &CVJournal::camera_status},
                 {"explosions", &CVJournal::explosions_status}};
    for (const auto& c : cases) {
        journal.mission_status = journal.camera_status = journal.explosions_status = S_OK;
        journal.*c.status = E_FAIL;
        // "end_game" survives the sweep of the frame that sends it. Left in the mailbox, the one
        // from the previous case would satisfy this case's check.
        g_commands.clear();
        g_settings.sound_volume = 0.5f;
        CVTraceCapture capture;
        Send("in_game2", "1");
        game.step();
        EXPECT_EQ(game.game_camera(), nullptr) << c.what;
        EXPECT_EQ(game.mission(), nullptr) << c.what;
        EXPECT_EQ(game.explosion_manager(), nullptr) << c.what;
        EXPECT_NE(game.menu_camera(), nullptr) << c.what;
        EXPECT_EQ(game.entities().size(), 3u) << c.what;
        EXPECT_FALSE(g_settings.game_loaded) << c.what;
        EXPECT_FALSE(HasMessage("change_game_mode", "game_loaded")) << c.what;
        EXPECT_TRUE(HasMessage("change_game_mode", "end_game")) << c.what;
        EXPECT_TRUE(capture.contains("can't build the level")) << c.what;
        EXPECT_FALSE(capture.contains("started")) << c.what;
        EXPECT_EQ(g_settings.sound_volume, 0.5f) << c.what;
    }
    // An out-of-range level index is refused the same way.
    journal.mission_status = journal.camera_status = journal.explosions_status = S_OK;
    // One past the last valid index, as levels run from 0 to 15. The statuses are back at S_OK, so
    // only the index can cause the refusal.
    g_settings.level = 16;
    Send("in_game2", "1");
    game.step();
    EXPECT_EQ(game.game_camera(), nullptr);
    // The three cases above made one mission each, the camera and explosions failures included, so
    // a count still at 3 means this start made none.
    EXPECT_EQ(journal.missions, 3) << "no mission is made for level 17";
}

TEST_F(GameController, LevelStartTracesTheLevelFromOne) {
    CVTraceCapture capture;
    Send("in_game2", "1");
    game.step();
    EXPECT_TRUE(capture.contains("level 5 started\n"));
}

} // namespace
