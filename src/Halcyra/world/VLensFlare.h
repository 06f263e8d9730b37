// The lens flare: the screen-space flare of the sun, a screen of the screen
// flow (created with the other screens when the configuration's Lens option is
// on, through VCreateLensFlare()).
//
// init() reads the table "Velox\Interface\lensflare.int" (layout in
// VLensFlare.cpp; a missing or empty table fails init) and makes one quad per
// record, named "0", "1", ... in file order. Every update reads the mailbox
// "lensflare" (VLensFlareMessages.h): a "position" puts the quads on the line
// from the sun's screen point through the screen centre (a record's t = 0 on
// the sun, 50 on the centre, 100 mirrored through it), an "inactive" hides the
// flare. The flare shows only in a frame that brought a position and no
// "inactive": with no sun reported (no camera, a scene without a sun) it stays
// hidden instead of standing at its last place. Each time it appears or goes
// it "pops": its quads start at four times their size and shrink back to
// normal within a quarter second.
//
// The backdrop and the occluders send after this screen has run in the frame,
// with keep 1: the flare always shows the previous frame's sun.
#pragma once

#include "Velox/ui/VInterface.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct CVLensFlareRecord {
    std::string texture;
    int t = 0; // percent of the way from the sun through the centre
    float width_factor = 1, height_factor = 1;
    std::uint32_t color = 0xFFFFFFFFu;   // ARGB
    int base_width = 0, base_height = 0; // pixels, scaled to the screen
};

// Reads the table for a screen of the given size. Lines that are not records
// (fewer than seven fields, a number that is not one) are traced and skipped;
// a table without any record fails.
Status VParseLensFlareTable(const std::uint8_t* data, std::size_t size, std::string_view file,
                            int screen_width, int screen_height,
                            std::vector<CVLensFlareRecord>& out);

class CVLensFlare : public CVInterface {
public:
    Status init() override;
    // Makes the quads of the records (tests and tools; init() reads the table).
    Status build(const std::vector<CVLensFlareRecord>& records);
    Status update(float dt) override;

    const std::vector<CVLensFlareRecord>& records() const { return records_; }
    float pop_size() const { return pop_size_; }
    bool visible() const { return last_visible_; }

private:
    void place_quads(int x, int y);
    void apply_pop();

    std::vector<CVLensFlareRecord> records_;
    std::vector<D3DXVECTOR2> places_; // each quad's top-left corner
    bool last_visible_ = false;
    float pop_size_ = 1.0f;
    float pop_timer_ = 0.25f;
    float pop_rate_ = 0;
};

std::unique_ptr<CVInterface> VCreateLensFlare();
