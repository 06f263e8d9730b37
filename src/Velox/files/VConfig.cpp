// The configuration file "Velox.cfg" in the game directory.
//
// Read through the file layer with CVTextReader (comments and blank lines
// skipped, lines trimmed). Each line is split at one blank with double quotes
// honoured: the first token is the key (matched in lower case), the second the
// value; lines with one token and unknown keys are ignored, a repeated key takes
// its last value. Ints read the atoi way, bools as that != 0, floats the atof
// way (VNumber.h: no overflow, no NaN), so an empty or non-numeric value reads
// as 0. Each float is kept in its range as it is read: the volumes and
// MotionBlur in 0 .. 1, Mouse in -1 .. 10 (the cursor moves by raw movement x
// (Mouse + 1)); NaN reads as 0, infinity as the nearer bound. After the full
// read, a width above 1024 sets the interface scale to (width / 1024, height /
// 768).
//
// Written in this order, ints and bools with "%d" (bools as 0 or 1), floats
// with "%.2f", a blank line after BitsPerPixel, BitRate and SimpleControls:
//
//   ScreenWidth ScreenHeight FullScreen BitsPerPixel | Channels Frequency
//   BitRate | MusicVolume SoundVolume MotionBlur Joystick Bloom FSAA DXT5 Mouse
//   Tails LowTex NoVE Invert Sharpen Gibs Rocket Lens Smoke Sparks Radial
//   Quality SimpleControls | Anisotropy [GodMode 1] [AllLevels 1]
//
// GodMode and AllLevels lines appear only when they are on.
#include "Velox/files/VConfig.h"

#include "Velox/core/VNumber.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VText.h"
#include "Velox/files/VFile.h"

#include <cstdio>
#include <string>

namespace {

enum class CVKind { Int, Bool, Float };

struct CVConfigKey {
    const char* name; // as written; read in lower case
    CVKind kind;
    int CVSettings::*int_value;
    bool CVSettings::*bool_value;
    float CVSettings::*float_value;
    bool blank_after;
    float lo = 0, hi = 0; // range of a float
};

constexpr CVConfigKey Int(const char* name, int CVSettings::*value, bool blank = false) {
    return {name, CVKind::Int, value, nullptr, nullptr, blank};
}
constexpr CVConfigKey Bool(const char* name, bool CVSettings::*value, bool blank = false) {
    return {name, CVKind::Bool, nullptr, value, nullptr, blank};
}
constexpr CVConfigKey Float(const char* name, float CVSettings::*value, float lo, float hi) {
    return {name, CVKind::Float, nullptr, nullptr, value, false, lo, hi};
}

// Every key in the order the file is written; GodMode and AllLevels come last.
const CVConfigKey kKeys[] = {
    Int("ScreenWidth", &CVSettings::screen_width),
    Int("ScreenHeight", &CVSettings::screen_height),
    Bool("FullScreen", &CVSettings::full_screen),
    Int("BitsPerPixel", &CVSettings::bits_per_pixel, true),
    Int("Channels", &CVSettings::channels),
    Int("Frequency", &CVSettings::frequency),
    Int("BitRate", &CVSettings::bit_rate, true),
    Float("MusicVolume", &CVSettings::music_volume, 0, 1),
    Float("SoundVolume", &CVSettings::sound_volume, 0, 1),
    Float("MotionBlur", &CVSettings::motion_blur, 0, 1),
    Int("Joystick", &CVSettings::joystick),
    Bool("Bloom", &CVSettings::bloom),
    Bool("FSAA", &CVSettings::fsaa),
    Bool("DXT5", &CVSettings::dxt5),
    Float("Mouse", &CVSettings::mouse, -1, 10),
    Bool("Tails", &CVSettings::tails),
    Bool("LowTex", &CVSettings::low_tex),
    Bool("NoVE", &CVSettings::no_ve),
    Bool("Invert", &CVSettings::invert),
    Bool("Sharpen", &CVSettings::sharpen),
    Bool("Gibs", &CVSettings::gibs),
    Bool("Rocket", &CVSettings::rocket),
    Bool("Lens", &CVSettings::lens),
    Bool("Smoke", &CVSettings::smoke),
    Bool("Sparks", &CVSettings::sparks),
    Bool("Radial", &CVSettings::radial),
    Int("Quality", &CVSettings::quality),
    Bool("SimpleControls", &CVSettings::simple_controls, true),
    Int("Anisotropy", &CVSettings::anisotropy),
    Bool("GodMode", &CVSettings::god_mode),
    Bool("AllLevels", &CVSettings::all_levels),
};

bool Written(const CVConfigKey& key, CVConfigWrite mode) {
    if (mode == CVConfigWrite::NoSharpen && key.bool_value == &CVSettings::sharpen)
        return false;
    if (key.bool_value == &CVSettings::god_mode || key.bool_value == &CVSettings::all_levels)
        return g_settings.*key.bool_value;
    return true;
}

} // namespace

void VParseConfig(const void* data, std::size_t size, CVConfigRead mode) {
    CVTextReader reader(data, size);
    std::string line, key, value;
    while (reader.read_line(line)) {
        CVTokenizer tokens(line, " ", true);
        if (!tokens.next(key) || !tokens.next(value))
            continue;
        key = VLower(key);
        for (const CVConfigKey& entry : kKeys) {
            if (key != VLower(entry.name))
                continue;
            if (mode == CVConfigRead::Launcher && entry.bool_value == &CVSettings::sharpen)
                break;
            switch (entry.kind) {
            case CVKind::Int:
                g_settings.*entry.int_value = VReadInt(value);
                break;
            case CVKind::Bool:
                g_settings.*entry.bool_value = VReadInt(value) != 0;
                break;
            case CVKind::Float:
                g_settings.*entry.float_value = VReadFloat(value, entry.lo, entry.hi);
                break;
            }
            break;
        }
    }
    if (mode == CVConfigRead::Full && g_settings.screen_width > 1024) {
        g_settings.interface_scale_x = g_settings.screen_width / 1024.0f;
        g_settings.interface_scale_y = g_settings.screen_height / 768.0f;
    }
}

Status ReadConfig(std::string_view path, CVConfigRead mode) {
    CVFile file(path);
    Status status = file.load();
    if (Failed(status))
        return status;
    VParseConfig(file.data(), static_cast<std::size_t>(file.size()), mode);
    return S_OK;
}

std::string VConfigText(CVConfigWrite mode) {
    std::string text;
    char line[128];
    for (const CVConfigKey& key : kKeys) {
        if (!Written(key, mode))
            continue;
        switch (key.kind) {
        case CVKind::Int:
            std::snprintf(line, sizeof line, "%s %d\n", key.name, g_settings.*key.int_value);
            break;
        case CVKind::Bool:
            std::snprintf(line, sizeof line, "%s %d\n", key.name,
                          g_settings.*key.bool_value ? 1 : 0);
            break;
        case CVKind::Float:
            std::snprintf(line, sizeof line, "%s %.2f\n", key.name,
                          static_cast<double>(g_settings.*key.float_value));
            break;
        }
        text += line;
        if (key.blank_after)
            text += '\n';
    }
    return text;
}

Status WriteConfig(std::string_view path, CVConfigWrite mode) {
    std::string text = VConfigText(mode);
    return VWriteFileAtomically(path, text.data(), text.size());
}
