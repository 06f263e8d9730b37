// The display's targets: the fifteen marker sets, the two rings, the rocket
// lock and the four pools of arrows towards targets off screen.
#include "Halcyra/hud/VHud.h"

#include "Halcyra/kit/VMessageFields.h"

#include "Velox/audio/VSound.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"
#include "Velox/files/VStrings.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VGameObject.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kLifeLine = 12.0f;
constexpr float kShieldLine = 18.0f;

void Centre(CVWindow* element, float x, float y) {
    if (element)
        element->set_position(x - element->width() / 2, y - element->height() / 2);
}

void Show(CVWindow* element, bool on) {
    if (element)
        element->set_visible(on);
}

// Five glyphs: ceil(percentage / 20) full cells "^", the rest empty "~".
std::string Bar(int percentage) {
    const int full = std::clamp(static_cast<int>(std::ceil(percentage * 0.05f)), 0, 5);
    return std::string(static_cast<std::size_t>(full), '^') +
           std::string(static_cast<std::size_t>(5 - full), '~');
}

void Play(CVSound* sound) {
    if (sound) {
        sound->rewind();
        sound->play(false);
    }
}

} // namespace

void CVHud::begin_targets() {
    markers3_ = markers4_ = 0;
    ring_report_ = ring2_report_ = false;
    target_infos_.clear();
    for (ArrowPool* pool :
         {&fighter_arrows_, &destroyer_arrows_, &flagship_arrows_, &bonus_arrows_}) {
        pool->used = 0;
        for (Arrow& slot : pool->slots)
            slot.near = false;
    }
}

// "target_fighter3": lead x, lead y, x, y, name, life %, shield %, flag (1 for
// ships); "target_fighter4": rocket lead x, y, then x, y.
void CVHud::on_marker(const CVCommand& message, bool rocket_lead) {
    std::vector<std::string> f = SplitArguments(message.arguments);
    float p[4];
    if (f.size() < 4 || !VParseFloatFields(f, 0, p, 4) || (!rocket_lead && f.size() < 8)) {
        VTraceBadValue(rocket_lead ? "target_fighter4" : "target_fighter3", message.arguments);
        return;
    }
    if (rocket_lead) {
        if (markers4_ < kMarkerSets) {
            CVWindow* j = markers_[static_cast<std::size_t>(markers4_++)].j;
            Centre(j, p[0], p[1]);
            Show(j, true);
        }
        return;
    }
    if (markers3_ >= kMarkerSets)
        return;
    MarkerSet& set = markers_[static_cast<std::size_t>(markers3_++)];
    // A name may hold commas: everything between the points and the last three fields.
    std::string name = f[4];
    for (std::size_t i = 5; i + 3 < f.size(); ++i)
        name += "," + f[i];
    const std::string& life = f[f.size() - 3];
    int shield = 0, life_value = 0;
    VParseInt(f[f.size() - 2], shield);
    VParseInt(life, life_value);
    const bool ship = f.back() == "1";

    Show(set.t, ship);
    if (ship)
        Centre(set.t, p[0], p[1]);
    Centre(set.s, p[2], p[3]);
    Show(set.s, true);
    const float text_x = p[2] + (set.s ? set.s->width() / 2 : 0);
    const float sy = g_settings.interface_scale_y;
    if (set.name) {
        set.name->set_position(text_x, p[3]);
        set.name->set_text(name);
        set.name->set_visible(true);
    }
    if (set.life) {
        set.life->set_position(text_x, p[3] + kLifeLine * sy);
        set.life->set_text(ship ? Text("hud") + " " + life + " " + Bar(life_value) : "");
        set.life->set_visible(true);
    }
    if (set.dist) {
        set.dist->set_position(text_x, p[3] + kShieldLine * sy);
        set.dist->set_text(ship && shield != 0 ? Bar(shield) : "");
        set.dist->set_visible(true);
    }
}

// The target under the guns ("target_fighter") or in the rockets' path
// ("target_fighter2"): the last report of the frame places the ring.
void CVHud::on_ring_report(const CVCommand& message, bool rockets) {
    std::vector<std::string> f = SplitArguments(message.arguments);
    float p[4];
    if (f.size() < 4 || !VParseFloatFields(f, 0, p, 4))
        return;
    (rockets ? ring2_report_ : ring_report_) = true;
    (rockets ? ring2_x_ : ring_x_) = p[2];
    (rockets ? ring2_y_ : ring_y_) = p[3];
}

void CVHud::on_target_info(const CVCommand& message) {
    VHandle handle = 0;
    if (VParseHandle(message.arguments, handle))
        target_infos_.push_back(handle);
    else
        VTraceBadValue("target_info", message.arguments);
}

// An arrow from the screen centre towards a target without a marker, turned
// to point at it (a target behind the camera: the other way), moved with the
// aiming point.
void CVHud::on_arrow(const CVCommand& message, ArrowPool& pool, bool with_near) {
    std::vector<std::string> f = SplitArguments(message.arguments);
    float p[2];
    int in_front = 0, near = 0;
    if (f.size() != (with_near ? 4u : 3u) || !VParseFloatFields(f, 0, p, 2) ||
        !VParseInt(f[2], in_front) || (with_near && !VParseInt(f[3], near))) {
        VTraceBadValue(message.command, message.arguments);
        return;
    }
    if (pool.used >= static_cast<int>(pool.slots.size()))
        return;
    Arrow& slot = pool.slots[static_cast<std::size_t>(pool.used++)];
    const float cx = static_cast<float>(g_settings.screen_width / 2);
    const float cy = static_cast<float>(g_settings.screen_height / 2);
    D3DXVECTOR2 n(std::trunc(p[0]) - cx, std::trunc(p[1]) - cy);
    D3DXVec2Normalize(&n, &n);
    if (in_front == 0)
        n = n * -1.0f;
    const bool wide = g_settings.screen_width > 1024;
    const float sx = wide ? g_settings.interface_scale_x : 1.0f;
    const float sy = wide ? g_settings.interface_scale_y : 1.0f;
    D3DXVECTOR2 q(cx + kArrowRadius * n.x * sx, cy + kArrowRadius * n.y * sy);
    D3DXVECTOR2 m(q.x - cx, q.y - cy);
    D3DXVec2Normalize(&m, &m);
    float angle = std::acos(std::clamp(-m.y, -1.0f, 1.0f));
    if (!(m.x > 0))
        angle = -angle;
    q.x += aim_x_ - cx;
    q.y += aim_y_ - cy;
    for (CVWindow* element : {slot.arrow, slot.alternate}) {
        if (!element)
            continue;
        Centre(element, q.x, q.y);
        element->set_rotation(true, 0);
        element->set_angle(angle);
    }
    Show(slot.arrow, true);
    Show(slot.alternate, false);
    slot.near = near != 0;
}

void CVHud::drop_lock() {
    lock_handle_ = 0;
    lock_progress_ = 0;
    lock_announced_ = false;
    lock_stage_ = -1;
    for (CVWindow* stage : lock_stages_)
        Show(stage, false);
    Show(targ_, true);
    g_commands.send("rockets", "clear_target", "", 0);
}

// The rocket lock: the first target near the centre that the launcher looks
// for is followed for a second through three stages, then handed to the
// rockets every frame until it dies or the launcher lets it go.
void CVHud::update_lock(float dt) {
    if (lock_progress_ < 1.0f) {
        const bool kept = lock_handle_ != 0 && std::find(target_infos_.begin(), target_infos_.end(),
                                                         lock_handle_) != target_infos_.end();
        if (!kept && !target_infos_.empty()) {
            lock_handle_ = target_infos_.front();
            lock_progress_ = 0;
        } else if (!kept && lock_handle_ != 0) {
            drop_lock();
        }
    }
    if (lock_handle_ == 0) {
        // Let go by the launcher ("rockets_send"): back to the plain ring.
        if (lock_stage_ >= 0) {
            for (CVWindow* stage : lock_stages_)
                Show(stage, false);
            Show(targ_, true);
            lock_stage_ = -1;
            lock_announced_ = false;
        }
        return;
    }
    CVGameObject* object = VGameObjectFromText(std::to_string(lock_handle_));
    if (!object || !object->active()) {
        drop_lock();
        return;
    }
    const D3DXVECTOR3 screen = g_graphics.project(object->position);
    const int stage = lock_progress_ < 0.25f   ? 0
                      : lock_progress_ < 0.5f  ? 1
                      : lock_progress_ < 0.75f ? 2
                                               : 3;
    CVWindow* elements[4] = {targ_, lock_stages_[0], lock_stages_[1], lock_stages_[2]};
    for (int i = 0; i < 4; ++i)
        Show(elements[i], i == stage);
    Centre(elements[stage], screen.x, screen.y);
    if (stage > 0 && stage != lock_stage_)
        Play(done2_);
    lock_stage_ = stage;
    if (lock_progress_ >= 1.0f) {
        g_commands.sendf("rockets", "target", 0, "%u", lock_handle_);
        if (!lock_announced_) {
            g_commands.send("game_interface", "small_message", "0", 1);
            lock_announced_ = true;
            Play(done_);
        }
    }
    lock_progress_ += dt;
}

// A ring spins (faster with a report this frame) and sits on the reported
// ship, or on the aiming point without one.
void CVHud::update_ring(CVWindow* ring, bool reported, float x, float y, float speed) {
    if (!ring)
        return;
    ring->set_rotation(true, speed);
    if (ring->visible())
        Centre(ring, reported ? x : aim_x_, reported ? y : aim_y_);
}

// Marker sets and arrows not used this frame are hidden; near threats flash.
void CVHud::finish_targets() {
    for (int k = 0; k < kMarkerSets; ++k) {
        MarkerSet& set = markers_[static_cast<std::size_t>(k)];
        if (k >= markers3_)
            for (CVWindow* element :
                 {set.t, set.s, static_cast<CVWindow*>(set.name), static_cast<CVWindow*>(set.life),
                  static_cast<CVWindow*>(set.dist)})
                Show(element, false);
        if (k >= markers4_)
            Show(set.j, false);
    }
    for (ArrowPool* pool :
         {&fighter_arrows_, &destroyer_arrows_, &flagship_arrows_, &bonus_arrows_}) {
        for (int k = 0; k < static_cast<int>(pool->slots.size()); ++k) {
            Arrow& slot = pool->slots[static_cast<std::size_t>(k)];
            if (k >= pool->used) {
                Show(slot.arrow, false);
                Show(slot.alternate, false);
            } else if (slot.near) {
                Show(slot.arrow, blink_ > 0.25f);
                Show(slot.alternate, !(blink_ > 0.25f));
            }
        }
    }
}
