// Cloud files (Velox\Clouds\<name>), read with CVTextReader; every line is split
// at blanks (double quotes honoured) and its first word is a label that is not
// read:
//
//   points N                      then N lines "point x y z": the anchors 0 .. N-1
//   particles M                   then M blocks of five lines, one particle each:
//     pos x y z                     its position P
//     cell column row               its atlas cell, 0 .. 3 each
//     angle a                       rotation about the view axis, radians
//     anchor i                      its normal is normalise(P - anchor i)
//     size w h                      half width and half height
//   fadeout t, fadein t           seconds
//   brightness b                  overall brightness, 0 .. 255
//   key1 .. key5                  brightness keys from top to bottom, 0 .. 255
//
// Counts below 0 are taken as 0 and never size anything before their lines
// are read; every value is a whole finite number.
#include "Halcyra/world/VVolumeCloud.h"

#include "Halcyra/world/VBackdropText.h"

#include "Velox/core/VTrace.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VRenderQueue.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace {

constexpr const char* kCloudTexture = "cloud.tga";
constexpr const char* kCloudEffect = "volume_cloud.fx";
constexpr int kAtlasCells = 4;
// Per axis, so the corner vector is about 0.99 long and weighs about as much as the particle's own
// unit normal.
constexpr float kCornerNormal = 0.57f;

bool ReadCell(CVLabelledLines& in, int& column, int& row) {
    float v[2];
    if (!in.read_floats(v, 2))
        return false;
    // The truncation test turns down fractions and NaN alike: 3 passes, 1.5 and 4 do not. The
    // outputs are written only once both values have passed.
    for (float f : v)
        if (f != std::trunc(f) || f < 0 || f >= kAtlasCells)
            return false;
    column = static_cast<int>(v[0]);
    row = static_cast<int>(v[1]);
    return true;
}

// Zero counts as positive, so the result is never 0.
float Sign(float v) {
    return v < 0 ? -1.0f : 1.0f;
}

// Takes a colour share where 1 is full: 0.5 becomes 127, since the fraction is cut off, and
// anything above 1 ends at 255.
int Byte(float v) {
    return std::clamp(static_cast<int>(v * 255.0f), 0, 255);
}

} // namespace

// Reads the lines strictly in file order into a local result, which is moved to the caller's
// object only after the last check. Any early return therefore leaves that object as it was.
Status VParseCloud(const std::uint8_t* data, std::size_t size, std::string_view file_name,
                   CVCloudData& out) {
    const std::string file(file_name);
    CVLabelledLines in(data, size);
    CVCloudData parsed;
    auto bad = [&](const char* what) {
        VTrace("%s: line %d: %s\n", file.c_str(), in.line_number(), what);
        return E_FAIL;
    };
    int points = 0;
    if (!in.read_int(points))
        return bad("a point count expected");
    std::vector<D3DXVECTOR3> anchors;
    for (int i = 0; i < points; ++i) {
        D3DXVECTOR3 p;
        if (!in.read_vector(p))
            return bad("an anchor point expected");
        anchors.push_back(p);
    }
    int count = 0;
    if (!in.read_int(count))
        return bad("a particle count expected");
    for (int i = 0; i < count; ++i) {
        CVCloudParticle q;
        int anchor = 0;
        float half[2];
        if (!in.read_vector(q.position))
            return bad("a particle position expected");
        if (!ReadCell(in, q.column, q.row))
            return bad("an atlas cell (two whole numbers 0 .. 3) expected");
        if (!in.read_float(q.angle))
            return bad("an angle expected");
        // Anchors were read first, so the index can be checked at once; in a file without anchors
        // every particle fails here.
        if (!in.read_int(anchor) || anchor < 0 ||
            static_cast<std::size_t>(anchor) >= anchors.size())
            return bad("the index of an anchor point expected");
        if (!in.read_floats(half, 2))
            return bad("a half width and height expected");
        q.half_width = half[0];
        q.half_height = half[1];
        D3DXVECTOR3 normal = q.position - anchors[static_cast<std::size_t>(anchor)];
        D3DXVec3Normalize(&q.normal, &normal);
        parsed.particles.push_back(q);
    }
    // The order is fixed: fade-out, fade-in, brightness, then the five keys in places 3 to 7.
    float tail[8];
    for (float& value : tail)
        if (!in.read_float(value))
            return bad("the fade times, the brightness and five keys expected");
    parsed.fade_out = tail[0];
    parsed.fade_in = tail[1];
    parsed.brightness = tail[2];
    std::copy(tail + 3, tail + 8, parsed.keys);

    // An empty cloud is accepted; skipping this block avoids dividing by zero and leaves the
    // radius at 0.
    if (!parsed.particles.empty()) {
        D3DXVECTOR3 sum;
        for (const CVCloudParticle& q : parsed.particles)
            sum += q.position;
        parsed.centre = sum / static_cast<float>(parsed.particles.size());
        for (const CVCloudParticle& q : parsed.particles) {
            D3DXVECTOR3 offset = q.position - parsed.centre;
            // Distance from the centre plus the larger half side: 10 away with half sizes 3 and 4
            // gives 14. Absolute values are taken because the file may hold negative sizes.
            float reach = D3DXVec3Length(&offset) +
                          std::max(std::fabs(q.half_width), std::fabs(q.half_height));
            parsed.radius = std::max(parsed.radius, reach);
        }
        // Finite coordinates can still overflow in the sum or in the squared length, which shows
        // up as an infinite radius.
        if (!std::isfinite(parsed.radius))
            return bad("the particles lie out of range");
    }
    out = std::move(parsed);
    return S_OK;
}

// The five keys stand at heights 2, 1, 0, -1 and -2 bands, and neighbouring keys are blended
// linearly. With a band of 10, a height of 5 gives t = 0.5, the mean of the second and third keys.
float VCloudBrightness(const float keys[5], float h, float band) {
    // A cloud with no radius or size has no bands; the middle key stands for all heights and the
    // divisions below are avoided.
    if (!(band > 0))
        return keys[2];
    float t = 0;
    if (h >= band) {
        t = std::min((2 * band - h) / band, 1.0f);
        return (1 - t) * keys[0] + t * keys[1];
    }
    if (h >= 0) {
        t = (band - h) / band;
        return (1 - t) * keys[1] + t * keys[2];
    }
    if (h >= -band) {
        t = -h / band;
        return (1 - t) * keys[2] + t * keys[3];
    }
    // Below two bands under the centre the bottom key holds: with a band of 10, a height of -25
    // gives 1.5, cut to 1.
    t = std::min((-band - h) / band, 1.0f);
    return (1 - t) * keys[3] + t * keys[4];
}

// The data must not be null, as it is read right here. It is shared and constant, so the radius
// and the particle count stay fixed for the life of the cloud.
CVVolumeCloud::CVVolumeCloud(std::shared_ptr<const CVCloudData> data, float size)
    : data_(std::move(data)), size_(size) {
    name_ = "volume_cloud";
    translucent = true;
    set_effect(kCloudEffect, false);
    set_texture(0, kCloudTexture);
    order_.resize(data_->particles.size());
    // Starts in file order; until sort() is first called the quads are drawn that way.
    std::iota(order_.begin(), order_.end(), 0u);
    const float reach = data_->radius * std::fabs(size_);
    box_.set(data_->centre * size_, D3DXVECTOR3(reach, reach, reach));
}

// The copy shares the cloud data but gets its own draw order, light point and fade state. Plain
// new is used because the copy constructor is private and std::make_unique could not reach it.
std::unique_ptr<CVComponent> CVVolumeCloud::clone() const {
    return std::unique_ptr<CVComponent>(new CVVolumeCloud(*this));
}

void CVVolumeCloud::set_parent_matrix(const D3DXMATRIX& parent) {
    world_ = local_ * parent;
    // Only the translation places a cloud: its box follows that alone.
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, world_.m[3][0], world_.m[3][1], world_.m[3][2]);
    box_.set_parent_matrix(t);
}

// advance() places its quads with the same formula; the two must stay alike, or the sorting would
// not match what is drawn.
D3DXVECTOR3 CVVolumeCloud::particle_position(std::size_t i) const {
    return data_->particles[i].position * size_ + translation();
}

// Uses the current translation, so the owner's matrix has to be set first. Distances are stored by
// particle number, not by place in the order, which lets the comparison look them up while the
// order is being rearranged. Squared lengths rank the same as lengths and save the roots.
void CVVolumeCloud::sort(const D3DXVECTOR3& eye) {
    const std::size_t n = data_->particles.size();
    distances_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        D3DXVECTOR3 d = particle_position(i) - eye;
        distances_[i] = D3DXVec3LengthSq(&d);
    }
    std::sort(order_.begin(), order_.end(),
              [&](std::uint32_t a, std::uint32_t b) { return distances_[a] > distances_[b]; });
}

// Sets only the direction; advance() does the stepping from whatever value the fade has reached,
// so a fade can be turned round halfway without a jump.
void CVVolumeCloud::start_fade(bool in) {
    fading_ = in ? 1 : -1;
}

// Adds two terms per channel: the ambient colour scaled by the height key and the overall
// brightness, and light 0's diffuse colour scaled by the angle between the normal and the
// direction to the light point. Key 128 with brightness 255 gives an ambient factor of about 0.5.
std::uint32_t CVVolumeCloud::corner_color(const D3DXVECTOR3& corner, const D3DXVECTOR3& normal,
                                          const D3DXVECTOR3& centre, float alpha) const {
    const float band = data_->radius * 0.5f * std::fabs(size_);
    const float k = VCloudBrightness(data_->keys, corner.y - centre.y, band);
    const float ambient_factor = k / 255.0f * data_->brightness / 255.0f;
    D3DXVECTOR3 to_light = light_point_ - corner;
    D3DXVec3Normalize(&to_light, &to_light);
    // Corners turned away from the light get 0 instead of a negative share that would darken the
    // ambient term.
    const float diffuse = std::clamp(D3DXVec3Dot(&to_light, &normal), 0.0f, 1.0f);
    const D3DXVECTOR4& ambient = g_graphics.ambient();
    const CVLight& sun = g_graphics.light(0);
    // Light 0 counts only while it is enabled.
    const D3DXVECTOR4 light = sun.enabled ? sun.diffuse : D3DXVECTOR4();
    return VColorARGB(std::clamp(static_cast<int>(alpha), 0, 255),
                      Byte(ambient.x * ambient_factor + light.x * diffuse),
                      Byte(ambient.y * ambient_factor + light.y * diffuse),
                      Byte(ambient.z * ambient_factor + light.z * diffuse));
}

void CVVolumeCloud::advance(float dt) {
    CVDrawable::advance(dt);
    if (fading_ != 0) {
        const float time = fading_ > 0 ? data_->fade_in : data_->fade_out;
        // A time of 2 seconds at dt 0.1 gives steps of 12.75, so 20 updates for the full range. A
        // time of zero or less finishes in one step and avoids the division.
        const float step = time > 0 ? 255.0f * dt / time : 255.0f;
        fade_ = std::clamp(fade_ + step * static_cast<float>(fading_), 0.0f, 255.0f);
        // The clamp returns the limits themselves, so these exact comparisons do detect the end of
        // a fade.
        if (fade_ == 0.0f || fade_ == 255.0f)
            fading_ = 0;
    }
    const CVViewState& view = VViewState();
    const D3DXVECTOR3 centre = data_->centre * size_ + translation();
    float alpha = fade_;
    const float reach = data_->radius * std::fabs(size_);
    if (fade_by_distance_ && reach > 0) {
        D3DXVECTOR3 to_eye = view.eye - centre;
        // Full strength from the radius outwards, falling linearly to nothing at the centre: with
        // radius 100 and the eye 40 away, 153 is taken off and 102 of 255 remains. Together with a
        // running fade this can go below 0, which corner_color() cuts off.
        alpha -= 255.0f * std::max(0.0f, reach - D3DXVec3Length(&to_eye)) / reach;
    }
    // The first two rows of the billboard matrix serve as the quad's right and up axes in world
    // space.
    const D3DXVECTOR3 right(view.billboard.m[0][0], view.billboard.m[0][1], view.billboard.m[0][2]);
    const D3DXVECTOR3 up(view.billboard.m[1][0], view.billboard.m[1][1], view.billboard.m[1][2]);

    const std::size_t n = order_.size();
    // Four corners and two triangles per particle; the loop writes by index, so this must come
    // first and match its strides.
    reserve_geometry(n * 4, n * 6);
    static constexpr float kCornerX[4] = {-1, 1, 1, -1};
    static constexpr float kCornerY[4] = {1, 1, -1, -1};
    // The slot is the place in the draw order, not the particle number. Writing the quads in this
    // order is what makes them blend farthest first.
    for (std::size_t slot = 0; slot < n; ++slot) {
        const CVCloudParticle& q = data_->particles[order_[slot]];
        const D3DXVECTOR3 c = q.position * size_ + translation();
        const float c_angle = std::cos(q.angle), s_angle = std::sin(q.angle);
        const float w = q.half_width * size_, h = q.half_height * size_;
        const float u0 = static_cast<float>(q.column) / kAtlasCells;
        const float v0 = static_cast<float>(q.row) / kAtlasCells;
        const float cell = 1.0f / kAtlasCells;
        for (int i = 0; i < 4; ++i) {
            const float x = kCornerX[i] * w, y = kCornerY[i] * h;
            // Turns the corner within the plane of the quad; a quarter turn takes (1, 1) to (-1,
            // 1).
            const float rx = x * c_angle - y * s_angle, ry = x * s_angle + y * c_angle;
            CVVertex& v = vertices_[slot * 4 + static_cast<std::size_t>(i)];
            v.position = c + right * rx + up * ry;
            const D3DXVECTOR3 offset = v.position - c;
            // Leans the normal outwards along the world axes by the side each corner lies on, so
            // the corners of one flat quad are lit differently and the particle looks rounded.
            D3DXVECTOR3 normal = q.normal + D3DXVECTOR3(kCornerNormal * Sign(offset.x),
                                                        kCornerNormal * Sign(offset.y),
                                                        kCornerNormal * Sign(offset.z));
            D3DXVec3Normalize(&v.normal, &normal);
            // The cloud's centre is passed, not the particle's, so the brightness keys run over
            // the height of the whole cloud.
            v.diffuse = corner_color(v.position, v.normal, centre, alpha);
            v.specular = 0xFFFFFFFFu;
            // Column 2, row 1 covers u 0.5 .. 0.75 and v 0.25 .. 0.5. The lower corners take the
            // larger v, and because the coordinates belong to the corner, the picture turns with
            // the particle's angle.
            v.uv1 = {u0 + (kCornerX[i] > 0 ? cell : 0), v0 + (kCornerY[i] < 0 ? cell : 0)};
            v.uv2 = v.uv1;
        }
        // Two triangles sharing the diagonal from corner 0 to corner 2; slot 2 gives 8, 9, 10 and
        // 8, 10, 11.
        static constexpr std::uint32_t kQuad[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            indices_[slot * 6 + static_cast<std::size_t>(i)] =
                static_cast<std::uint32_t>(slot * 4) + kQuad[i];
    }
}
