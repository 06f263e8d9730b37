/*
 * Checks the command bus, where senders append messages to named mailboxes and readers scan them
 * without taking anything out. A message's lifetime is set by the keep count given when it is sent
 * and is used up by sweep(), called once at the end of a frame. Several tests send to a mailbox
 * while it is being scanned, so references into it have to survive appending. The last test covers
 * splitting argument texts into fields.
 */
#include "Velox/core/VCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A missing mailbox and an empty one both give an empty list, so tests that must tell them apart
// ask mailbox() directly.
std::vector<std::string> Commands(const CVCommandManager& bus, const char* name) {
    std::vector<std::string> seen;
    if (const CVMailbox* box = bus.mailbox(name))
        for (const CVCommand& message : *box)
            seen.push_back(message.command);
    return seen;
}

} // namespace

TEST(CommandBus, KeepCountsDecideHowManyFramesAMessageLives) {
    CVCommandManager bus;
    bus.send("box", "short", "", 0);
    bus.send("box", "long", "", 1);
    EXPECT_EQ(Commands(bus, "box"), (std::vector<std::string>{"short", "long"})); // frame N

    bus.sweep();                                                         // end of frame N
    EXPECT_EQ(Commands(bus, "box"), (std::vector<std::string>{"long"})); // frame N+1

    bus.sweep(); // end of frame N+1
    ASSERT_NE(bus.mailbox("box"), nullptr) << "an emptied mailbox stays";
    EXPECT_TRUE(bus.mailbox("box")->empty()); // frame N+2
}

TEST(CommandBus, EveryReaderSeesEveryMessageInSendingOrder) {
    CVCommandManager bus;
    EXPECT_EQ(bus.mailbox("keyboard"), nullptr) << "no mailbox before the first send";
    for (const char* command : {"fire", "left", "right"})
        bus.send("keyboard", command, "1", 0);
    auto first = Commands(bus, "keyboard");
    auto second = Commands(bus, "keyboard");
    EXPECT_EQ(first, (std::vector<std::string>{"fire", "left", "right"}));
    EXPECT_EQ(second, first) << "reading removes nothing";
    EXPECT_TRUE(Commands(bus, "Keyboard").empty()) << "names are case-sensitive";
}

TEST(CommandBus, ScanSeesMessagesAppendedWhileScanning) {
    CVCommandManager bus;
    bus.send("echo", "ping", "0", 0);
    std::vector<std::string> arguments;
    const CVMailbox* box = bus.mailbox("echo");
    // Each message answers to its own mailbox until three have been sent;
    // appending reallocates the storage under the scan.
    for (const CVCommand& message : *box) {
        arguments.push_back(message.arguments);
        // Pings "0" and "1" each append 40 messages, one of them the next ping. Ping "2" and the
        // pads, which carry 9, append none, so the scan ends after 1 + 40 + 40 = 81 messages.
        int n = std::stoi(message.arguments);
        if (n < 2)
            for (int i = 0; i < 40; ++i)
                bus.send("echo", i == 0 ? "ping" : "pad", std::to_string(i == 0 ? n + 1 : 9), 0);
    }
    ASSERT_GE(arguments.size(), 3u);
    EXPECT_EQ(arguments[0], "0");
    EXPECT_EQ(box->size(), 81u);
    EXPECT_EQ(arguments.size(), 81u) << "the scan visits the appended messages too";
}

TEST(CommandBus, MessageHeldByAScanStaysValidWhenTheReaderSendsToTheSameMailbox) {
    CVCommandManager bus;
    bus.send("echo", "ping", "first", 0); // the storage is full after one message
    const CVMailbox& box = *bus.mailbox("echo");
    std::vector<std::string> seen;
    for (const CVCommand& message : box) {
        // Pongs trigger no sends, otherwise the loop would keep extending the mailbox it scans.
        // The total is one ping and 40 pongs.
        if (message.command == "ping")
            for (int i = 0; i < 40; ++i)
                bus.send("echo", "pong", std::to_string(i), 0);
        seen.push_back(message.command + ":" + message.arguments); // read after the sends
    }
    ASSERT_EQ(seen.size(), 41u);
    EXPECT_EQ(seen[0], "ping:first");
    EXPECT_EQ(seen[40], "pong:39");

    // A plain std::vector would leave this reference dangling once it grew. The mailbox must keep
    // its elements in place while messages are added.
    const CVCommand& held = box[0]; // the same by index
    for (int i = 0; i < 200; ++i)
        bus.send("echo", "more", "", 0);
    EXPECT_EQ(held.arguments, "first");
}

TEST(CommandBus, SweepKeepsOlderMessagesInOrderAndNegativeKeepDoesNotLiveForever) {
    CVCommandManager bus;
    bus.send("box", "a", "", 1);
    bus.send("box", "b", "", 0);
    bus.send("box", "c", "", 1);
    bus.send("box", "forever?", "", -3);
    // The sweep removes "b" from between its neighbours without reordering them, and a keep count
    // of -3 ends as early as 0 does.
    bus.sweep();
    EXPECT_EQ(Commands(bus, "box"), (std::vector<std::string>{"a", "c"}));
    // Mailboxes are counted here, not messages: two messages remain in the one box.
    EXPECT_EQ(bus.mailbox_count(), 1u);
}

TEST(CommandBus, FormattedArguments) {
    CVCommandManager bus;
    // The keep count comes before the format. As in printf, %f writes six decimals.
    bus.sendf("graphics", "pos", 0, "%f,%f,%d", 1.5, -2.0, 7);
    ASSERT_NE(bus.mailbox("graphics"), nullptr);
    EXPECT_EQ((*bus.mailbox("graphics"))[0].arguments, "1.500000,-2.000000,7");
}

TEST(SplitArguments, FieldsAtCommas) {
    struct Case {
        const char* text;
        std::vector<std::string> fields;
    } cases[] = {
        {"1.5,2,3", {"1.5", "2", "3"}},
        {"", {}},
        {"a,,b", {"a", "", "b"}},
        {"  x , y\t,\r\nz ", {"x", "y", "z"}},
        {"4,5,", {"4", "5"}},
        {",", {""}},
        {"one", {"one"}},
        {"\"q,r\"", {"\"q", "r\""}}, // no quoting in argument texts
    };
    // A comma closes the field before it, and nothing after the last comma adds no field: "4,5,"
    // gives two fields and "," a single empty one. Blanks around a field are trimmed, line ends
    // included.
    for (const Case& c : cases)
        EXPECT_EQ(SplitArguments(c.text), c.fields) << "text: " << c.text;
}
