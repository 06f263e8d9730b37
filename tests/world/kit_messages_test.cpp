// The kit's message helpers: shot messages written by one side and read by the
// other, the reply mailboxes, and the checked number readers.
#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/kit/VShotBoard.h"
#include "Halcyra/kit/VShotMessage.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VTrace.h"
#include "Velox/scene/VGameObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The tests write shot messages to the global command bus through the kit's senders, read them
// back with its parsers, and check both the text on the bus and the values that come out. A shot
// leads to an answer whose mailbox depends on the shot's source and type. The fixture empties the
// bus around each test because it is shared state, and the single-message check relies on that.
// The later tests cover the number, handle and trace helpers without the fixture.
class ShotMessages : public ::testing::Test {
protected:
    void SetUp() override { g_commands.clear(); }
    void TearDown() override { g_commands.clear(); }

    // Expects exactly one message, so a duplicate send fails as well as a lost one. The check is
    // an EXPECT because gtest's fatal assertions need a function that returns void.
    static const CVCommand& Only(std::string_view mailbox) {
        const CVMailbox* box = g_commands.mailbox(mailbox);
        EXPECT_TRUE(box && box->size() == 1) << mailbox;
        return (*box)[0];
    }
};

TEST_F(ShotMessages, PlayerShotRoundTripsAndIsAnsweredOnItsTypeMailbox) {
    CVLaserShot bolt;
    bolt.origin = {1.5f, -2, 3};
    bolt.direction = {0, 0, 1};
    bolt.damage = 1;
    bolt.length = 3;
    bolt.type = VSHOT_BEAM;
    bolt.number = 17;
    VSendLaserShot(bolt);
    const CVCommand& sent = Only("lasers");
    // Fields 0 to 2 are the origin, 3 to 5 the direction, then damage, length and, in field 8, the
    // type: the beam is written as 2. The shot number travels apart, in the arguments.
    EXPECT_EQ(sent.command, "1.500000,-2.000000,3.000000,0.000000,0.000000,1.000000,1.000000,"
                            "3.000000,2");
    EXPECT_EQ(sent.arguments, "17");
    EXPECT_EQ(sent.keep, 0);

    CVLaserShot read;
    ASSERT_GE(VParseLaserShot(sent, read), 0);
    EXPECT_EQ(read.source, VShotSource::Player);
    EXPECT_EQ(read.type, VSHOT_BEAM);
    EXPECT_EQ(read.number, 17);
    EXPECT_EQ(read.origin, bolt.origin);
    EXPECT_EQ(read.length, 3.0f);

    // The type read back picks the mailbox, so beam type 2 is answered on "fighter_hit2". The
    // command holds the shot number and the arguments hold the point.
    VSendHitReply(read, {4, 5, 6});
    const CVCommand& reply = Only("fighter_hit2");
    EXPECT_EQ(reply.command, "17");
    EXPECT_EQ(reply.keep, 1);
    CVShotReply parsed;
    ASSERT_GE(VParseShotReply(reply, parsed), 0);
    EXPECT_EQ(parsed.number, 17);
    ASSERT_TRUE(parsed.has_point);
    EXPECT_EQ(parsed.point, D3DXVECTOR3(4, 5, 6));
}

// Reflected and mirror shots carry an enemy shot number in field 8. Numbers 0 .. 2
// must not reach "fighter_hit0/1/2", where the player's own shots would read them.
TEST_F(ShotMessages, ReflectedAndMirrorShotsAreAnsweredOnCeaseFire) {
    const struct {
        VShotSource source;
        const char* argument;
        const char* reply_mailbox;
    } cases[] = {{VShotSource::ReflectedLaser, "-1", "cease_fire1"},
                 {VShotSource::Mirror, "-0", "cease_fire0"}};
    for (const auto& c : cases) {
        // 0, 1 and 2 are also valid shot types, so a parser that took field 8 for a type would
        // accept them; 40 fits no type.
        for (int number : {0, 1, 2, 40}) {
            g_commands.clear();
            CVLaserShot shot;
            shot.direction = {1, 0, 0};
            shot.source = c.source;
            shot.number = number;
            VSendLaserShot(shot);
            const CVCommand& sent = Only("lasers");
            EXPECT_EQ(sent.arguments, c.argument);
            EXPECT_EQ(sent.keep, 1);
            CVLaserShot read;
            ASSERT_GE(VParseLaserShot(sent, read), 0);
            // As an integer "-0" equals 0, so the sign has to be judged from the text. Otherwise a
            // mirror shot would read as the player's shot 0.
            EXPECT_EQ(read.source, c.source) << "\"-0\" must not read as shot 0";
            EXPECT_EQ(read.number, number);
            VSendHitReply(read, {1, 2, 3});
            EXPECT_EQ(Only(c.reply_mailbox).command, std::to_string(number));
            EXPECT_EQ(Only(c.reply_mailbox).keep, 0);
            // Null means the mailbox was never made since the clear, which is stricter than
            // finding it empty.
            for (const char* player_box : {"fighter_hit0", "fighter_hit1", "fighter_hit2"})
                EXPECT_EQ(g_commands.mailbox(player_box), nullptr) << player_box;
        }
    }
}

TEST_F(ShotMessages, MalformedLaserMessagesParseAsInvalid) {
    // Eight valid fields with a trailing comma, so each case supplies field 8 itself. With "0"
    // there and "5" as the argument the message would be valid; the cases each break it in one
    // way.
    const std::string good = "0,0,0,1,0,0,1,3,";
    const struct {
        std::string command;
        const char* argument;
    } cases[] = {
        {good + "0", ""},             // no shot number
        {good + "0", "abc"},          // not a number
        {good + "0", "-2"},           // negative shot number
        {good + "3", "5"},            // shot type out of range
        {good + "-1", "5"},           // shot type out of range
        {good + "-4", "-1"},          // negative enemy shot number
        {"0,0,0,1,0,0,1,3", "5"},     // eight fields
        {good + "0,7", "5"},          // ten fields
        {"0,0,x,1,0,0,1,3,0", "5"},   // a coordinate that is not a number
        {"0,0,nan,1,0,0,1,3,0", "5"}, // not finite
        {"0,0,0,1,0,0,1,3,1.5", "5"}, // field 8 is not an integer
        {"", "5"},
    };
    for (const auto& c : cases) {
        CVLaserShot read;
        read.number = 99;
        EXPECT_LT(VParseLaserShot({c.command, c.argument, 0}, read), 0)
            << c.command << " / " << c.argument;
        EXPECT_EQ(read.number, 99) << "a failed parse leaves the output alone";
    }
}

TEST_F(ShotMessages, EnemyShotsAndShakeProbes) {
    // An enemy shot is written as start, end, damage, number and shooter kind. The argument is the
    // flag that tells the two apart on their common mailbox: "1" for a shot that hurts, "0" for a
    // probe.
    VSendEnemyShot({1, 2, 3}, {4, 5, 6}, 0.5f, 12, VSHOOTER_ROCKET);
    VSendShakeProbe({7, 8, 9}, {0, 0, 0}, 0.1f, 9);
    const CVMailbox* box = g_commands.mailbox("enemy_lasers");
    ASSERT_TRUE(box && box->size() == 2);
    EXPECT_EQ((*box)[0].arguments, "1");
    EXPECT_EQ((*box)[0].keep, 1);
    EXPECT_EQ((*box)[1].arguments, "0");

    CVEnemyShot shot;
    ASSERT_GE(VParseEnemyShot((*box)[0], shot), 0);
    EXPECT_TRUE(shot.hurts);
    EXPECT_EQ(shot.kind, VSHOOTER_ROCKET);
    EXPECT_EQ(shot.number, 12);
    EXPECT_EQ(shot.end, D3DXVECTOR3(4, 5, 6));
    CVEnemyShot probe;
    ASSERT_GE(VParseEnemyShot((*box)[1], probe), 0);
    EXPECT_FALSE(probe.hurts);
    EXPECT_EQ(probe.kind, -1);
    EXPECT_EQ(probe.start, D3DXVECTOR3(7, 8, 9));

    // The ship's answers, and none for a probe.
    VSendShotStop(shot, false, {1, 1, 1});
    // The flag chooses between the "cease_fire" and "reverse_fire" mailboxes, and the shooter kind
    // gives the suffix, here 2 for the rocket.
    VSendShotStop(shot, true, {2, 2, 2});
    VSendShotStop(probe, false, {3, 3, 3});
    // Exactly one message here also shows that the probe's stop added nothing to this mailbox.
    EXPECT_EQ(Only("cease_fire2").command, "12");
    EXPECT_EQ(Only("reverse_fire2").arguments, "2.000000,2.000000,2.000000");
    EXPECT_EQ(g_commands.mailbox("cease_fire0"), nullptr);

    const struct {
        const char* command;
        const char* argument;
    } bad[] = {
        {"0,0,0,1,1,1,1,5,3", "1"},  // shooter kind out of range
        {"0,0,0,1,1,1,1,5", "1"},    // a hurting shot needs the kind
        {"0,0,0,1,1,1,1,-5,1", "1"}, // negative shot number
        {"0,0,0,1,1,1,1", "0"},      // seven fields
        {"0,0,0,1,1,1,1,5,1", "2"},  // unknown flag
    };
    for (const auto& c : bad) {
        CVEnemyShot read;
        EXPECT_LT(VParseEnemyShot({c.command, c.argument, 0}, read), 0)
            << c.command << " / " << c.argument;
    }
}

// A board is the parsed view of one mailbox. Each call has to reflect the bus as it stands at that
// moment, whether the last change was a send, a sweep or a clear.
TEST_F(ShotMessages, BoardsFollowTheBusThroughSendsSweepsAndClears) {
    CVLaserShot bolt;
    bolt.origin = {1, 0, 0};
    bolt.direction = {0, 0, 1};
    bolt.damage = 2;
    bolt.length = 50;
    bolt.number = 4;
    EXPECT_TRUE(VLaserShots().empty()) << "no mailbox yet";
    VSendLaserShot(bolt);                       // keep 0
    g_commands.send("lasers", "1,2,3", "4", 0); // malformed: left out
    VSendTurnedShot(VShotSource::ReflectedLaser, {5, 0, 0}, {1, 0, 0}, 1, 20, 9); // keep 1
    ASSERT_EQ(VLaserShots().size(), 2u);
    EXPECT_EQ(VLaserShots()[0].number, 4);
    EXPECT_EQ(VLaserShots()[1].source, VShotSource::ReflectedLaser);

    // A walk that sends to the mailbox sees the new shot, as a walk of the bus does.
    std::vector<int> seen;
    // Both the size and the element are asked for again on every pass, so shot 5, sent while the
    // walk is at index 0, is reached at index 2. The malformed message takes no index, which gives
    // 4, 9, 5.
    for (std::size_t i = 0; i < VLaserShots().size(); ++i) {
        seen.push_back(VLaserShots()[i].number);
        if (i == 0) {
            bolt.number = 5;
            VSendLaserShot(bolt);
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 9, 5}));

    g_commands.sweep(); // keep 0 goes, keep 1 stays one more frame
    ASSERT_EQ(VLaserShots().size(), 1u);
    EXPECT_EQ(VLaserShots()[0].number, 9);
    // Shot 9 was sent with keep 1: the first sweep used up its extra frame and this one removes
    // it.
    g_commands.sweep();
    EXPECT_TRUE(VLaserShots().empty());

    // The other boards, and a cleared bus.
    VSendEnemyShot({0, 0, 0}, {1, 1, 1}, 0.5f, 3, VSHOOTER_LASER);
    // A laser aim has four fields, a point and a length. The rocket aim below has seven, with its
    // direction in fields 3 to 5.
    g_commands.send("fighter_target", "1,2,3,400", "", 1);
    g_commands.send("fighter_target", "1,2,3", "", 1); // three fields: left out
    g_commands.send("fighter_target2", "0,0,0,0,1,0,300", "", 1);
    ASSERT_EQ(VEnemyShots().size(), 1u);
    EXPECT_EQ(VEnemyShots()[0].kind, VSHOOTER_LASER);
    ASSERT_EQ(VLaserAims().size(), 1u);
    EXPECT_EQ(VLaserAims()[0].origin, D3DXVECTOR3(1, 2, 3));
    EXPECT_FLOAT_EQ(VLaserAims()[0].length, 400);
    ASSERT_EQ(VRocketAims().size(), 1u);
    EXPECT_EQ(VRocketAims()[0].direction, D3DXVECTOR3(0, 1, 0));
    g_commands.clear();
    EXPECT_TRUE(VEnemyShots().empty());
    EXPECT_TRUE(VLaserAims().empty());
    VSendEnemyShot({0, 0, 0}, {1, 1, 1}, 0.5f, 7, VSHOOTER_BEAM);
    ASSERT_EQ(VEnemyShots().size(), 1u) << "a mailbox made again after the clear";
    // Reading 7 and not 3 shows that the board follows the new mailbox instead of its contents
    // from before the clear.
    EXPECT_EQ(VEnemyShots()[0].number, 7);
}

// Suffixes run from 0 to 2, and 3 is the first value past the end. An empty name stands for "no
// mailbox".
TEST_F(ShotMessages, MailboxNamesOutOfRangeAreEmpty) {
    EXPECT_EQ(VFighterHitMailbox(1), "fighter_hit1");
    EXPECT_EQ(VCeaseFireMailbox(0), "cease_fire0");
    EXPECT_EQ(VReverseFireMailbox(2), "reverse_fire2");
    for (int bad : {-1, 3, 1000})
        EXPECT_TRUE(VFighterHitMailbox(bad).empty() && VCeaseFireMailbox(bad).empty() &&
                    VReverseFireMailbox(bad).empty())
            << bad;
    CVShotReply reply;
    // A reply number may not carry a sign, not even on zero. The point is optional, but when
    // present it needs all three coordinates, so "1,2" fails while empty arguments pass.
    EXPECT_LT(VParseShotReply({"-0", "", 0}, reply), 0);
    EXPECT_LT(VParseShotReply({"3", "1,2", 0}, reply), 0);
    ASSERT_GE(VParseShotReply({"3", "", 0}, reply), 0);
    EXPECT_FALSE(reply.has_point);
}

// The whole text has to be a number: "4x" and "0x10" are refused instead of being read up to the
// first odd character. 99999999999 is refused because it is above 2147483647, the largest 32-bit
// int.
TEST(MessageFields, NumbersAreTakenOnlyWhole) {
    const struct {
        const char* text;
        bool ok;
        int value;
    } ints[] = {{"42", true, 42},  {"-7", true, -7},  {"+3", true, 3},           {"", false, 0},
                {"4x", false, 0},  {"1.5", false, 0}, {"99999999999", false, 0}, {"-", false, 0},
                {"0x10", false, 0}};
    for (const auto& c : ints) {
        // A value that no case expects, so a failed parse that wrote to its output would show.
        int value = -12345;
        EXPECT_EQ(VParseInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -12345) << c.text;
    }
    float f = 0;
    EXPECT_TRUE(VParseFloat("-0.25", f));
    EXPECT_EQ(f, -0.25f);
    // 1e99 is well formed but beyond the largest float, about 3.4e38, so it is refused like the
    // infinities.
    for (const char* bad : {"inf", "nan", "1e99", "1,5", "", "."})
        EXPECT_FALSE(VParseFloat(bad, f)) << bad;
    int kind = 0;
    // Both ends of the range belong to it: 2 passes for 0 to 2, and 3 does not.
    EXPECT_TRUE(VParseIntInRange("2", 0, 2, kind));
    EXPECT_FALSE(VParseIntInRange("3", 0, 2, kind));
    EXPECT_FALSE(VParseIntInRange("-1", 0, 2, kind));
}

// A handle's text is its plain decimal number. Looking it up has to check both that the object
// still lives and that it is a game object, since a plain CVObject has a handle too.
TEST(MessageFields, HandlesNameOnlyLiveModels) {
    auto ship = std::make_unique<CVGameObject>("ship");
    CVObject plain;
    const std::string ship_text = VHandleText(*ship);
    char written[16];
    std::snprintf(written, sizeof written, "%u", ship->handle());
    EXPECT_EQ(ship_text, written);
    EXPECT_EQ(VGameObjectFromText(ship_text), ship.get());
    EXPECT_EQ(VGameObjectFromText(std::to_string(plain.handle())), nullptr) << "not a model";
    for (const char* bad : {"0", "-1", "", "12abc", "99999999999"})
        EXPECT_EQ(VGameObjectFromText(bad), nullptr) << bad;
    // The text outlives the object here, as it would in a message read after its sender is gone;
    // the lookup must give null, not a stale pointer.
    ship.reset();
    EXPECT_EQ(VGameObjectFromText(ship_text), nullptr) << "a deleted object";
}

TEST(MessageFields, EachBadValueIsTracedOnce) {
    // The record of values already traced outlasts a single call, so it is reset first; a pair
    // noted by an earlier test would otherwise be missing from the capture.
    VResetBadValueTrace();
    CVTraceCapture capture;
    // Three frames with the same name and value give one line. A new value under the same name
    // counts as a new pair and gets its own line.
    for (int frame = 0; frame < 3; ++frame)
        VTraceBadValue("kind", "7");
    VTraceBadValue("kind", "8");
    EXPECT_EQ(capture.text(), "bad kind: \"7\"\nbad kind: \"8\"\n");
}

} // namespace
