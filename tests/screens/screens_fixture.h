// Shared fixture of the screen tests: a private game folder beside the built
// game's data (so the records file the screens write lands in the test's own
// folder), the engine's state restored afterwards, and interface services that
// draw nothing and play nothing.
#pragma once

#include "engine_state.h"
#include "test_util.h"

#include "Halcyra/hud/VHud.h"
#include "Halcyra/screens/VGameInterface.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VSettings.h"
#include "Velox/files/VArchive.h"
#include "Velox/files/VStrings.h"
#include "Velox/ui/VInterface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The strings table holds only `text` ("key^text" lines) while alive.
class CVStringsScope {
public:
    explicit CVStringsScope(std::string_view text) {
        VClearStrings();
        VParseStrings(text.data(), text.size());
    }
    ~CVStringsScope() { VClearStrings(); }
    CVStringsScope(const CVStringsScope&) = delete;
    CVStringsScope& operator=(const CVStringsScope&) = delete;
};

// Elements load and draw nothing; sounds are absent (silent).
class CVSilentServices : public CVInterfaceServices {
public:
    CVSilentServices() { VSetInterfaceServices(this); }
    ~CVSilentServices() override { VSetInterfaceServices(nullptr); }
    void draw(const CVWindow& element, const std::string&) override {
        drawn.push_back(element.name());
    }
    std::vector<std::string> drawn;
};

// The working directory is a fresh folder holding "Velox/" with a link to every
// entry of the built game's data folder except records files, with the archives
// open and the strings loaded, at the given screen size.
class CVPrivateGame {
public:
    CVPrivateGame(int width = 800, int height = 600) : dir_(true) {
        namespace fs = std::filesystem;
        fs::path data = fs::path(VELOX_GAME_DIR) / "Velox";
        fs::create_directory(dir_.path() / "Velox");
        for (const auto& entry : fs::directory_iterator(data)) {
            std::string name = entry.path().filename().string();
            if (name.rfind("records.dat", 0) == 0)
                continue;
            fs::create_symlink(entry.path(), dir_.path() / "Velox" / name);
        }
        g_settings.screen_width = width;
        g_settings.screen_height = height;
        g_settings.interface_scale_x = width > 1024 ? width / 1024.0f : 1.0f;
        g_settings.interface_scale_y = width > 1024 ? height / 768.0f : 1.0f;
        VCloseArchives();
        ok_ = OpenArchives() >= 0 && LoadStrings() >= 0;
    }
    ~CVPrivateGame() {
        VClearStrings();
        VCloseArchives();
    }
    CVPrivateGame(const CVPrivateGame&) = delete;
    CVPrivateGame& operator=(const CVPrivateGame&) = delete;

    bool ok() const { return ok_; }
    std::filesystem::path records() const { return dir_.path() / "Velox" / "records.dat"; }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    CVTempDir dir_;
    bool ok_ = false;
};

// A display whose score the test sets.
class CVTestHud : public CVHud {
public:
    void set_score(std::int32_t score) { score_ = score; }
    std::vector<std::pair<int, int>> indicators;
    int inits = 0;
    Status init() override {
        ++inits;
        return S_OK;
    }
    void set_indicators(int first, int second) override { indicators.push_back({first, second}); }
};

class CVTestFlow : public CVGameInterface {
public:
    explicit CVTestFlow(float volume = 0.5f) : CVGameInterface(volume) {}
    CVTestHud* test_hud() const { return static_cast<CVTestHud*>(hud()); }

protected:
    std::unique_ptr<CVHud> create_hud() override { return std::make_unique<CVTestHud>(); }
};

// The messages of a mailbox as "command arguments" lines.
inline std::vector<std::string> Messages(const char* mailbox) {
    std::vector<std::string> out;
    if (const CVMailbox* box = g_commands.mailbox(mailbox))
        for (const CVCommand& message : *box)
            out.push_back(message.command + " " + message.arguments);
    return out;
}

inline bool HasMessage(const char* mailbox, const std::string& line) {
    for (const std::string& message : Messages(mailbox))
        if (message == line)
            return true;
    return false;
}

// The text of a text box of a screen (paragraphs joined), or "<none>".
inline std::string BoxText(const CVInterface& screen, const char* name) {
    auto* box = dynamic_cast<CVTextBox*>(screen.element(name));
    if (!box)
        return "<none>";
    return box->text();
}
