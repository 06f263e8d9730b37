// The lens-flare table "Velox\Interface\lensflare.int": a text file read with
// CVTextReader (comment lines "//" and empty lines skipped), one record per
// line, seven fields separated by tabs:
//
//   texture  t  width-factor  height-factor  colour  base-width  base-height
//
// t is a whole number (percent along the line from the sun through the screen
// centre), the factors are numbers, the colour is ARGB as a decimal number
// (signed or not), the base sizes are whole numbers of pixels at 1024 x 768
// (value x ScreenWidth x 0.00234375 and value x ScreenHeight x 0.003125).
// Fields after the seventh are ignored. Sizes are kept within 0 .. 4096 pixels
// and t within -1000 .. 1000, so no value of the file can overflow the screen
// arithmetic.
#include "Halcyra/world/VLensFlare.h"

#include "Halcyra/kit/VLensFlareMessages.h"
#include "Halcyra/kit/VMessageFields.h"

#include "Velox/core/VSettings.h"
#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kTableFile = "Velox\\Interface\\lensflare.int";
constexpr const char* kFlareEffect = "lensflare.fx";
constexpr int kMaxSize = 4096;
constexpr int kMaxT = 1000;
constexpr std::size_t kMaxRecords = 256;
constexpr float kPopSize = 4.0f;
constexpr float kPopTime = 0.25f;
constexpr float kPopRate = -12.0f;

// A colour: a decimal number from INT_MIN to UINT_MAX, as its 32 bits.
bool ParseColor(std::string_view text, std::uint32_t& out) {
    text = VTrim(text);
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value < -2147483648LL || value > 4294967295LL)
        return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

int ScaledPixels(int value, int screen, double factor) {
    double pixels = std::trunc(static_cast<double>(value) * screen * factor);
    return static_cast<int>(std::clamp(pixels, 0.0, static_cast<double>(kMaxSize)));
}

int Trunc(double v) {
    return static_cast<int>(std::clamp(std::trunc(v), -1e9, 1e9));
}

} // namespace

Status VParseLensFlareTable(const std::uint8_t* data, std::size_t size, std::string_view file_name,
                            int screen_width, int screen_height,
                            std::vector<CVLensFlareRecord>& out) {
    const std::string file(file_name);
    std::vector<CVLensFlareRecord> records;
    CVTextReader reader(data, size);
    std::string line;
    while (reader.read_line(line) && records.size() < kMaxRecords) {
        std::vector<std::string> fields;
        CVTokenizer tokens(line, "\t", false);
        std::string field;
        while (tokens.next(field) && fields.size() < 7)
            fields.push_back(field);
        CVLensFlareRecord r;
        int base_width = 0, base_height = 0;
        if (reader.is_tag() || fields.size() < 7 || fields[0].empty() ||
            !VParseInt(fields[1], r.t) || !VParseFloat(fields[2], r.width_factor) ||
            !VParseFloat(fields[3], r.height_factor) || !ParseColor(fields[4], r.color) ||
            !VParseInt(fields[5], base_width) || !VParseInt(fields[6], base_height)) {
            VTrace("%s: line %d is not a flare record\n", file.c_str(), reader.line_number());
            continue;
        }
        r.texture = fields[0];
        r.t = std::clamp(r.t, -kMaxT, kMaxT);
        r.base_width = ScaledPixels(base_width, screen_width, 0.00234375);
        r.base_height = ScaledPixels(base_height, screen_height, 0.003125);
        records.push_back(std::move(r));
    }
    if (records.empty()) {
        VTrace("%s: no flare records\n", file.c_str());
        return E_FAIL;
    }
    out = std::move(records);
    return S_OK;
}

std::unique_ptr<CVInterface> VCreateLensFlare() {
    return std::make_unique<CVLensFlare>();
}

Status CVLensFlare::init() {
    CVFile file(kTableFile);
    Status status = file.load();
    std::vector<CVLensFlareRecord> records;
    if (Succeeded(status))
        status = VParseLensFlareTable(file.data(), static_cast<std::size_t>(file.size()),
                                      "lensflare.int", g_settings.screen_width,
                                      g_settings.screen_height, records);
    else
        VTrace("can't open file - lensflare.int\n");
    if (Failed(status)) {
        VTraceError("Velox/VLensFlare", __LINE__, status);
        return status;
    }
    return build(records);
}

Status CVLensFlare::build(const std::vector<CVLensFlareRecord>& records) {
    elements_.clear();
    hovered_ = nullptr;
    records_ = records;
    places_.assign(records_.size(), D3DXVECTOR2());
    CVInterfaceServices& services = VInterfaceServices();
    services.load_effect(kFlareEffect);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const CVLensFlareRecord& r = records_[i];
        const float w = std::clamp(std::trunc(static_cast<float>(r.base_width) * r.width_factor),
                                   0.0f, static_cast<float>(kMaxSize));
        const float h = std::clamp(std::trunc(static_cast<float>(r.base_height) * r.height_factor),
                                   0.0f, static_cast<float>(kMaxSize));
        char name[24];
        std::snprintf(name, sizeof name, "%d", static_cast<int>(i));
        auto quad = std::make_unique<CVWindow>(name, w, h, 0.0f, 0.0f, w, h);
        quad->textures().push_back(r.texture);
        quad->set_effect_name(kFlareEffect);
        quad->set_color(r.color);
        quad->set_rotation(true, 0);
        // The sun's point is scaled by the interface scale like every other
        // coordinate here; the quads divide it back out when they are built, so
        // they land on the screen's pixels at any resolution.
        quad->set_unscaled(true);
        quad->set_position(0, 0);
        quad->set_visible(true);
        quad->set_active(false); // drawn only: the pointer never hovers a flare
        services.load_texture(r.texture);
        add_element(std::move(quad));
    }
    last_visible_ = false;
    pop_size_ = 1.0f;
    pop_timer_ = kPopTime;
    show(false);
    return S_OK;
}

void CVLensFlare::place_quads(int x, int y) {
    const float scale_x = g_settings.interface_scale_x, scale_y = g_settings.interface_scale_y;
    const long long sx = Trunc(x * static_cast<double>(scale_x));
    const long long sy = Trunc(y * static_cast<double>(scale_y));
    const long long cx = Trunc((g_settings.screen_width / 2) * static_cast<double>(scale_x));
    const long long cy = Trunc((g_settings.screen_height / 2) * static_cast<double>(scale_y));
    for (std::size_t i = 0; i < elements_.size() && i < records_.size(); ++i) {
        const long long t = records_[i].t;
        const long long px = sx + 2 * t * (cx - sx) / 100;
        const long long py = sy + 2 * t * (cy - sy) / 100;
        const CVWindow& quad = *elements_[i];
        places_[i] = {static_cast<float>(px) - std::trunc(quad.width() * 0.5f),
                      static_cast<float>(py) - std::trunc(quad.height() * 0.5f)};
        if (i >= 2) {
            const float fx = cx != 0 ? (places_[i].x - static_cast<float>(cx)) / cx : 0;
            const float fy = cy != 0 ? (places_[i].y - static_cast<float>(cy)) / cy : 0;
            elements_[i]->set_angle((fx + fy) * D3DX_PI / 2);
        }
    }
}

void CVLensFlare::apply_pop() {
    for (std::size_t i = 0; i < elements_.size() && i < places_.size(); ++i) {
        elements_[i]->set_size_factor(pop_size_);
        elements_[i]->set_position(places_[i].x, places_[i].y);
    }
}

Status CVLensFlare::update(float dt) {
    show(true);
    bool positioned = false, hidden = false;
    if (const CVMailbox* box = g_commands.mailbox(kLensFlareMailbox)) {
        for (const CVCommand& message : *box) {
            int x = 0, y = 0;
            if (message.command == "inactive") {
                hidden = true;
            } else if (message.command == "position" &&
                       Succeeded(VParseLensFlarePosition(message, x, y))) {
                place_quads(x, y);
                positioned = true;
            }
        }
    }
    const bool visible = positioned && !hidden;
    show(visible);
    if (visible != last_visible_) {
        last_visible_ = visible;
        pop_size_ = kPopSize;
        pop_timer_ = 0;
        pop_rate_ = kPopRate;
    }
    if (pop_timer_ < kPopTime) {
        pop_timer_ += dt;
        pop_size_ += dt * pop_rate_;
        if (pop_timer_ >= kPopTime)
            pop_size_ = 1.0f;
    }
    if (!visible)
        return S_OK;
    apply_pop();
    return CVInterface::update(dt);
}
