// The launcher's options dialog without its drawing: what the machine offers
// (the hardware probe's result), the dialog's working copies of every check
// box and combo selection, the three quality presets and the OK step that
// moves the working copies into the settings record.
//
// Rules: boxes the machine cannot honour are disabled and keep their state
// through the presets; nothing reaches g_settings before commit(); Cancel is
// simply dropping the object.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

struct CVDisplayMode {
    int height = 0;
    int width = 0;
    int bits = 0;
    bool operator==(const CVDisplayMode&) const = default;
};

// What the hardware probe found. Every flag starts true, as before a probe.
struct CVHardwareCaps {
    bool multisample = true; // multisampled back buffers
    bool shader = true;      // shaders for the bloom effect
    bool dxt5 = true;        // compressed (S3TC DXT5) textures
    bool joystick = true;    // a joystick or game controller is attached
    int quality_count = 0;   // multisample quality levels
    int max_anisotropy = 1;
    std::vector<CVDisplayMode> modes; // 16-bit modes first, then 32-bit
};

// The mode list from the screen sizes a display offers: every size of at least
// 800 x 600 in 16 and then in 32 bits, ascending, without repeated entries
// (refresh-rate variants collapse). A size up to 1024 wide is kept only when
// `has_folder` says the game has an interface folder for it; a mode without
// one would show empty screens.
std::vector<CVDisplayMode> VBuildModeList(std::vector<std::pair<int, int>> sizes,
                                          const std::function<bool(int, int)>& has_folder);

enum class CVOptionBox {
    Bloom,
    MotionBlur,
    LowTex,
    Dxt5,
    AnimatedLights,
    Tails,
    Gibs,
    Rocket,
    Lens,
    Smoke,
    Sparks,
    Joystick,
    Invert,
    SimpleControls,
    Count,
};

enum class CVQualityPreset { Normal, Good, Perfect };

struct CVComboEntry {
    std::string text;
    int value = 0;
};

class CVOptionsModel {
public:
    // Takes the working copies from g_settings and fills the combos.
    explicit CVOptionsModel(const CVHardwareCaps& caps);

    static const char* box_label(CVOptionBox box);
    bool box_enabled(CVOptionBox box) const;
    bool box(CVOptionBox box) const { return boxes_[static_cast<int>(box)]; }
    // A click on a box; disabled boxes ignore it.
    void set_box(CVOptionBox box, bool on);

    // Combo entries and selections (-1: nothing selected, only for an empty list).
    const std::vector<CVComboEntry>& modes() const { return modes_; }
    const std::vector<CVComboEntry>& anisotropy() const { return anisotropy_; }
    const std::vector<CVComboEntry>& quality() const { return quality_; }
    const std::vector<CVComboEntry>& frequency() const { return frequency_; }
    const std::vector<CVComboEntry>& bitrate() const { return bitrate_; }
    bool quality_enabled() const;
    int mode_index = 0;
    int anisotropy_index = 0;
    int quality_index = -1;
    int frequency_index = 0;
    int bitrate_index = 0;

    void apply_preset(CVQualityPreset preset);
    // OK: the selections and the boxes go into g_settings (the caller writes the file).
    void commit() const;

private:
    CVHardwareCaps caps_;
    std::array<bool, static_cast<int>(CVOptionBox::Count)> boxes_{};
    std::vector<CVComboEntry> modes_, anisotropy_, quality_, frequency_, bitrate_;
};
