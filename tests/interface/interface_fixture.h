// Shared fixture of the interface tests: services that record what the
// elements ask of the renderer and the sound engine, and settings restored
// after each test.
#pragma once

#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"
#include "Velox/ui/VInterface.h"
#include "engine_state.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class CVRecordingServices : public CVInterfaceServices {
public:
    CVRecordingServices() { VSetInterfaceServices(this); }
    ~CVRecordingServices() override { VSetInterfaceServices(nullptr); }

    void load_texture(const std::string& name) override { textures.push_back(name); }
    void load_effect(const std::string& name) override { effects.push_back(name); }
    void draw(const CVWindow& element, const std::string& texture) override {
        drawn.push_back(element.name() + ":" + texture);
    }
    // Each file gets a distinct token standing for its sound; it is never dereferenced.
    CVSound* sound(const std::string& file) override {
        auto& slot = sounds_[file];
        if (!slot)
            slot = std::make_unique<char>();
        return reinterpret_cast<CVSound*>(slot.get());
    }
    void play(CVSound* sound) override {
        for (auto& [file, slot] : sounds_)
            if (reinterpret_cast<CVSound*>(slot.get()) == sound)
                played.push_back(file);
    }

    std::vector<std::string> textures, effects, drawn, played;

private:
    std::map<std::string, std::unique_ptr<char>> sounds_;
};

// Restores the settings and empties the command bus around each test.
class InterfaceTest : public ::testing::Test {
protected:
    void SetUp() override { g_commands.clear(); }
    void TearDown() override { g_commands.clear(); }
    void set_scale(float sx, float sy) {
        g_settings.interface_scale_x = sx;
        g_settings.interface_scale_y = sy;
    }
    // The messages of a mailbox as "command arguments" lines.
    static std::vector<std::string> Messages(const char* mailbox) {
        std::vector<std::string> out;
        if (const CVMailbox* box = g_commands.mailbox(mailbox))
            for (const CVCommand& message : *box)
                out.push_back(message.command + " " + message.arguments);
        return out;
    }

    CVRecordingServices services_;
    CVEngineStateScope state_;
};

// A font file whose 160 glyphs are all `glyph` pixels wide, with cells x by y
// on a 256 x 160 page.
inline std::string FontText(float glyph, const char* x = "16", const char* y = "16",
                            const char* x_key = "x") {
    std::ostringstream out;
    out << "width\t256\nheight\t160\n" << x_key << "\t" << x << "\ny\t" << y << "\n";
    for (int i = 0; i < 160; ++i)
        out << "g" << i << "\t" << glyph << "\n";
    return out.str();
}
