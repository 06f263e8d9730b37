/*
 * Turns screen sizes into a list of display modes, and keeps the state of an options dialog apart
 * from its drawing. The constructor copies the settings record into check boxes and builds the
 * combo lists from the machine's capabilities; clicks and presets then change the working copies,
 * and commit() writes them back. Selections are indexes into lists built once in the constructor
 * and become values at commit. Entry i of the mode combo stands for entry i of the capability
 * record's modes, so both must keep the same order.
 */
#include "Halcyra/app/VLauncherOptions.h"

#include "Velox/core/VSettings.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kFrequencies[] = {11025, 22050, 44100};
constexpr int kBitRates[] = {8, 16};

// Text beyond 63 characters is cut off. A format with fewer than three %d ignores the remaining
// numbers, which is why b and c can default to 0.
std::string Format(const char* format, int a, int b = 0, int c = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The entry whose value equals `value`, else the first (-1 for an empty list).
int FindEntry(const std::vector<CVComboEntry>& entries, int value) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].value == value)
            return static_cast<int>(i);
    // The fallback keeps a combo from showing no selection when the machine does not offer the
    // stored value. A stored anisotropy of 16 on a machine that ends at level 8 gives index 0,
    // which is level 1, not the nearest level.
    return entries.empty() ? -1 : 0;
}

int LastEntry(const std::vector<CVComboEntry>& entries) {
    return static_cast<int>(entries.size()) - 1;
}

} // namespace

std::vector<CVDisplayMode> VBuildModeList(std::vector<std::pair<int, int>> sizes,
                                          const std::function<bool(int, int)>& has_folder) {
    // Pairs sort by width and then by height, so equal sizes become neighbours and comparing with
    // the last kept mode is enough to drop repeats.
    std::sort(sizes.begin(), sizes.end());
    std::vector<CVDisplayMode> modes;
    for (int bits : {16, 32}) {
        for (const auto& [width, height] : sizes) {
            if (width < 800 || height < 600)
                continue;
            // Wider sizes pass without being asked about: 1280 x 1024 is kept at once, while 1024
            // x 768 is asked for in both the 16-bit and the 32-bit pass.
            if (width <= 1024 && !has_folder(width, height))
                continue;
            // The struct takes height before width, the reverse of the size pairs.
            CVDisplayMode mode{height, width, bits};
            if (!modes.empty() && modes.back() == mode)
                continue;
            modes.push_back(mode);
        }
    }
    return modes;
}

CVOptionsModel::CVOptionsModel(const CVHardwareCaps& caps) : caps_(caps) {
    const CVSettings& s = g_settings;
    // Writes boxes_ directly, because set_box() would ignore a box the machine disables.
    // AnimatedLights holds the inverse of no_ve, and commit() inverts it back.
    auto set = [this](CVOptionBox box, bool on) { boxes_[static_cast<int>(box)] = on; };
    set(CVOptionBox::Bloom, s.bloom);
    set(CVOptionBox::MotionBlur, s.radial);
    set(CVOptionBox::LowTex, s.low_tex);
    set(CVOptionBox::Dxt5, s.dxt5);
    set(CVOptionBox::AnimatedLights, !s.no_ve);
    set(CVOptionBox::Tails, s.tails);
    set(CVOptionBox::Gibs, s.gibs);
    set(CVOptionBox::Rocket, s.rocket);
    set(CVOptionBox::Lens, s.lens);
    set(CVOptionBox::Smoke, s.smoke);
    set(CVOptionBox::Sparks, s.sparks);
    set(CVOptionBox::Joystick, s.joystick != 0 && caps_.joystick);
    set(CVOptionBox::Invert, s.invert);
    set(CVOptionBox::SimpleControls, s.simple_controls);

    // -1 means that no match has been found yet, so the first matching mode wins.
    mode_index = -1;
    for (std::size_t i = 0; i < caps_.modes.size(); ++i) {
        const CVDisplayMode& m = caps_.modes[i];
        modes_.push_back({Format("%d x %d x %d", m.width, m.height, m.bits), static_cast<int>(i)});
        if (mode_index < 0 && m.width == s.screen_width && m.height == s.screen_height &&
            m.bits == s.bits_per_pixel)
            mode_index = static_cast<int>(i);
    }
    // A stored mode that is not in the list selects entry 0, and commit() then replaces the stored
    // mode with that one. With an empty list the index stays -1 and commit() leaves the stored
    // size alone.
    if (mode_index < 0 && !modes_.empty())
        mode_index = 0;

    for (int level = 1; level <= caps_.max_anisotropy; ++level)
        anisotropy_.push_back({Format("Level %d", level), level});
    anisotropy_index = FindEntry(anisotropy_, s.anisotropy);

    // A single level offers no choice, so the list stays empty and quality_enabled() is false.
    // With four levels the entries run from Quality 0 to Quality 3.
    if (caps_.multisample && caps_.quality_count > 1)
        for (int q = 0; q < caps_.quality_count; ++q)
            quality_.push_back({Format("Quality %d", q), q});
    quality_index = FindEntry(quality_, s.quality);

    for (int hz : kFrequencies)
        frequency_.push_back({Format("%d Hz", hz), hz});
    frequency_index = FindEntry(frequency_, s.frequency);
    for (int bits : kBitRates)
        bitrate_.push_back({Format("%d bit", bits), bits});
    bitrate_index = FindEntry(bitrate_, s.bit_rate);
}

const char* CVOptionsModel::box_label(CVOptionBox box) {
    switch (box) {
    case CVOptionBox::Bloom:
        return "Bloom";
    case CVOptionBox::MotionBlur:
        return "Motion Blur";
    case CVOptionBox::LowTex:
        return "Low Resolution Textures";
    case CVOptionBox::Dxt5:
        return "Compressed Textures (DXT5)";
    case CVOptionBox::AnimatedLights:
        return "Animated Lights";
    case CVOptionBox::Tails:
        return "Inversion Tracks";
    case CVOptionBox::Gibs:
        return "Hard Explosions";
    case CVOptionBox::Rocket:
        return "Rocket Tails";
    case CVOptionBox::Lens:
        return "Lens Flare";
    case CVOptionBox::Smoke:
        return "Burning Ships";
    case CVOptionBox::Sparks:
        return "Sparkles";
    case CVOptionBox::Joystick:
        return "Joystick";
    case CVOptionBox::Invert:
        return "Y-Axis Inverted";
    case CVOptionBox::SimpleControls:
        return "Simple Controls";
    case CVOptionBox::Count:
        break;
    }
    // Reached for Count, which sizes the box array and is no box itself.
    return "";
}

bool CVOptionsModel::box_enabled(CVOptionBox box) const {
    switch (box) {
    case CVOptionBox::Bloom:
        return caps_.shader;
    case CVOptionBox::Dxt5:
        return caps_.dxt5;
    case CVOptionBox::Joystick:
        return caps_.joystick;
    default:
        return true;
    }
}

void CVOptionsModel::set_box(CVOptionBox box, bool on) {
    if (box_enabled(box))
        boxes_[static_cast<int>(box)] = on;
}

bool CVOptionsModel::quality_enabled() const {
    return !quality_.empty();
}

// Boxes change through set_box(), so those the machine lacks keep their state; Joystick, Invert
// and SimpleControls are left to the player. Perfect differs from Good by rocket tails, motion
// blur, 16-bit sound and the last entries of the quality and anisotropy lists.
void CVOptionsModel::apply_preset(CVQualityPreset preset) {
    bool good = preset != CVQualityPreset::Normal;
    bool perfect = preset == CVQualityPreset::Perfect;
    set_box(CVOptionBox::Bloom, good);
    set_box(CVOptionBox::Dxt5, true);
    set_box(CVOptionBox::Tails, good);
    set_box(CVOptionBox::AnimatedLights, good);
    set_box(CVOptionBox::LowTex, !good);
    set_box(CVOptionBox::Gibs, good);
    set_box(CVOptionBox::Rocket, perfect);
    set_box(CVOptionBox::Lens, good);
    set_box(CVOptionBox::Smoke, good);
    set_box(CVOptionBox::Sparks, good);
    set_box(CVOptionBox::MotionBlur, perfect);

    if (!quality_.empty())
        quality_index = perfect ? LastEntry(quality_) : 0;
    if (!anisotropy_.empty())
        anisotropy_index = perfect ? LastEntry(anisotropy_) : 0;
    if (!modes_.empty()) {
        // Entry 0 is the choice for Normal and the fallback for the others. The braces below read
        // height, width, bits, so Good and Perfect look for 1024 x 768 in 32 bits.
        mode_index = 0;
        if (good)
            for (std::size_t i = 0; i < caps_.modes.size(); ++i)
                if (caps_.modes[i] == CVDisplayMode{768, 1024, 32})
                    mode_index = static_cast<int>(i);
    }
    // Every preset plays at 44100 Hz: today's sound devices run at that rate or
    // above, and the lower rates cut the high half of every sound. The list
    // still offers them for a player who picks one by hand.
    frequency_index = FindEntry(frequency_, 44100);
    // An index into the list built from kBitRates: 0 is 8 bit, 1 is 16 bit. Reordering that table
    // would change what the presets select.
    bitrate_index = perfect ? 1 : 0;
}

void CVOptionsModel::commit() const {
    CVSettings& s = g_settings;
    // The size is read from caps_.modes because a mode entry's own value is just its index. An
    // index outside the list leaves the stored mode as it is.
    if (mode_index >= 0 && mode_index < static_cast<int>(caps_.modes.size())) {
        const CVDisplayMode& m = caps_.modes[static_cast<std::size_t>(mode_index)];
        s.bits_per_pixel = m.bits;
        s.screen_width = m.width;
        s.screen_height = m.height;
    }
    if (frequency_index >= 0)
        s.frequency = frequency_[static_cast<std::size_t>(frequency_index)].value;
    if (bitrate_index >= 0)
        s.bit_rate = bitrate_[static_cast<std::size_t>(bitrate_index)].value;
    // An empty list selects nothing. Without multisampling Quality is -1 and
    // unused (FSAA is off); with a single level it is that level, 0, so the
    // graphics device never sees -1 with FSAA on.
    if (quality_index >= 0)
        s.quality = quality_[static_cast<std::size_t>(quality_index)].value;
    else
        s.quality = caps_.multisample ? 0 : -1;
    if (anisotropy_index >= 0)
        s.anisotropy = anisotropy_[static_cast<std::size_t>(anisotropy_index)].value;
    // FSAA has no box in the dialog; it follows the machine's capability, whatever the setting
    // held before.
    s.fsaa = caps_.multisample;

    s.bloom = box(CVOptionBox::Bloom);
    s.radial = box(CVOptionBox::MotionBlur);
    s.low_tex = box(CVOptionBox::LowTex);
    s.dxt5 = box(CVOptionBox::Dxt5);
    s.no_ve = !box(CVOptionBox::AnimatedLights);
    s.tails = box(CVOptionBox::Tails);
    s.gibs = box(CVOptionBox::Gibs);
    s.rocket = box(CVOptionBox::Rocket);
    s.lens = box(CVOptionBox::Lens);
    s.smoke = box(CVOptionBox::Smoke);
    s.sparks = box(CVOptionBox::Sparks);
    s.joystick = box(CVOptionBox::Joystick) ? 1 : 0;
    s.invert = box(CVOptionBox::Invert);
    s.simple_controls = box(CVOptionBox::SimpleControls);
}
