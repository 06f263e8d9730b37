// The command bus: the one post office through which objects exchange events.
//
// Any code appends a message (command name, argument text, keep count) to the
// mailbox of a target name; any code reads a mailbox by name. Reading removes
// nothing, so every reader sees every message, oldest first. Once per active
// frame, as the last step, sweep() removes messages with keep 0 and decrements
// the keep of the others:
//   keep 0: visible to everything that runs after the send in the same frame;
//   keep 1: visible for the rest of this frame and the whole next active frame.
// A mailbox is created by the first send to its name and is never removed, so
// mailbox() keeps returning it (possibly empty) for the rest of the run.
//
// Sending to the mailbox being scanned is allowed: walk it by index or with the
// range-for below, both of which see the appended messages. A message read
// during the scan stays valid while others are appended (the storage never
// moves a message to grow), so a reader may send and then go on reading the
// message it holds; only sweep() removes messages.
//
// Argument texts are comma-separated fields; SplitArguments() splits them.
#pragma once

#include "Velox/core/VNameMap.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

struct CVCommand {
    std::string command;
    std::string arguments;
    int keep = 0;
};

class CVMailbox {
public:
    std::size_t size() const { return messages_.size(); }
    bool empty() const { return messages_.empty(); }
    const CVCommand& operator[](std::size_t i) const { return messages_[i]; }

    // Index-based iteration that stays valid while messages are appended.
    class Iterator {
    public:
        Iterator(const CVMailbox* box, std::size_t i) : box_(box), i_(i) {}
        const CVCommand& operator*() const { return (*box_)[i_]; }
        const CVCommand* operator->() const { return &(*box_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const Iterator&) const { return i_ < box_->size(); }

    private:
        const CVMailbox* box_;
        std::size_t i_;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, 0}; } // the end is re-checked at every step

private:
    friend class CVCommandManager;
    // A deque: appending keeps every reference to a stored message valid.
    std::deque<CVCommand> messages_;
};

class CVCommandManager {
public:
    CVCommandManager();
    ~CVCommandManager();
    CVCommandManager(const CVCommandManager&) = delete;
    CVCommandManager& operator=(const CVCommandManager&) = delete;

    // Appends a message to the mailbox of `target`. keep must be >= 0; a negative
    // value is taken as 0 so no message can live forever.
    void send(std::string_view target, std::string_view command, std::string_view arguments,
              int keep);
    // printf-style argument text.
    void sendf(std::string_view target, std::string_view command, int keep, const char* format, ...)
        __attribute__((format(printf, 5, 6)));

    // The mailbox of `name`, or null when nothing was ever sent to it.
    const CVMailbox* mailbox(std::string_view name) const;

    // Ages every message; see the header comment.
    void sweep();

    std::size_t mailbox_count() const { return boxes_.size(); }
    // Drops every mailbox (a fresh bus, for tests and tools).
    void clear() {
        boxes_.clear();
        ++generation_;
    }

    // Changes at every sweep() and clear(), the only calls that remove
    // messages or mailboxes: a reader that keeps what it parsed from a mailbox
    // (with the mailbox's size at that time) knows by it when to start over.
    std::uint64_t generation() const { return generation_; }

private:
    CVNameMap<CVMailbox> boxes_;
    std::uint64_t generation_ = 0;
};

extern CVCommandManager g_commands;

// Splits "a, b,,c," into {"a", "b", "", "c"}: fields at single commas, trimmed,
// no quoting, no final empty field after a trailing comma, none for an empty text.
std::vector<std::string> SplitArguments(std::string_view text);
