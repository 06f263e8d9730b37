/*
 * Stores messages in one queue per target name and ages them. send() appends to a queue, creating
 * it on first use, and sendf() formats its text and passes it to send(). Readers get a queue from
 * mailbox() and can't change it; sweep() counts each message's keep down and removes the expired
 * ones.
 */
#include "Velox/core/VCommand.h"
#include "Velox/core/VInitOrder.h"

#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

CVCommandManager::CVCommandManager() {
    boxes_.reserve(128);
}

CVCommandManager::~CVCommandManager() {
    VTrace("exiting CVCommandManager...\n");
    VTrace("commands: %d\n", static_cast<int>(boxes_.size()));
}

void CVCommandManager::send(std::string_view target, std::string_view command,
                            std::string_view arguments, int keep) {
    auto it = boxes_.find(target);
    if (it == boxes_.end())
        it = boxes_.emplace(std::string(target), CVMailbox()).first;
    // sweep() removes a message at a keep of exactly 0, so a keep of -1 would count down past it
    // and stay.
    it->second.messages_.push_back(
        CVCommand{std::string(command), std::string(arguments), std::max(keep, 0)});
}

void CVCommandManager::sendf(std::string_view target, std::string_view command, int keep,
                             const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        n = 0;
    // vsnprintf returns the length the whole text needs, so a result of 3000 is cut to the 1023
    // characters stored.
    send(target, command, std::string_view(buffer, std::min<std::size_t>(n, sizeof buffer - 1)),
         keep);
}

const CVMailbox* CVCommandManager::mailbox(std::string_view name) const {
    auto it = boxes_.find(name);
    return it == boxes_.end() ? nullptr : &it->second;
}

void CVCommandManager::sweep() {
    ++generation_;
    for (auto& [name, box] : boxes_) {
        auto& messages = box.messages_;
        // The test also counts down, which is right because remove_if applies it exactly once to
        // each message.
        auto kept = std::remove_if(messages.begin(), messages.end(), [](CVCommand& message) {
            if (message.keep == 0)
                return true;
            --message.keep;
            return false;
        });
        messages.erase(kept, messages.end());
    }
}

std::vector<std::string> SplitArguments(std::string_view text) {
    std::vector<std::string> fields;
    CVTokenizer tokenizer(text, ",", false);
    std::string token;
    while (tokenizer.next(token))
        fields.emplace_back(VTrim(token));
    return fields;
}

CVCommandManager g_commands VELOX_INIT_ORDER(kInitCommands);
