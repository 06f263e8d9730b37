#include "Velox/scene/VVertexEffects.h"

#include "Velox/core/VNumber.h"
#include "Velox/core/VRandom.h"

#include <algorithm>
#include <cmath>

namespace {

// Highest rate of the effects' clocks read from a descriptor (per second), so
// that a clock times its rate stays a finite float.
constexpr float kMaxRate = 1e6f;
// Atlas sides: the cell count (columns x rows) stays an exact int and float.
constexpr int kMaxCells = 4096;

std::uint32_t WhiteWithAlpha(float alpha) {
    // Truncation, as the alpha is stored; kept in 0 .. 255 before converting,
    // so a runaway alpha (or NaN, which fails both tests) cannot overflow the int.
    int a = alpha >= 0.0f ? static_cast<int>(std::min(alpha, 255.0f)) : 0;
    return VColorARGB(a, 255, 255, 255);
}

template <typename Vertex, typename SetUV, typename GetUV>
void ApplyTo(const CVVertexTransform& t, std::span<const Vertex> source, std::span<Vertex> target,
             GetUV get_uv, SetUV set_uv) {
    std::size_t n = std::min(source.size(), target.size());
    bool moves = t.u_scale != 1 || t.v_scale != 1 || t.u_offset != 0 || t.v_offset != 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex& in = source[i];
        Vertex& out = target[i];
        if (&in != &out)
            out = in;
        if (moves) {
            auto [u, v] = get_uv(in);
            set_uv(out, u * t.u_scale + t.u_offset, v * t.v_scale + t.v_offset);
        }
        if (t.override_color)
            out.diffuse = t.color;
    }
}

} // namespace

void CVVertexEffect::apply(std::span<const CVVertex> source, std::span<CVVertex> target) const {
    ApplyTo<CVVertex>(
        transform(), source, target,
        [](const CVVertex& v) {
            return std::pair{v.uv1.x, v.uv1.y};
        },
        [](CVVertex& v, float u, float w) {
            v.uv1 = {u, w};
        });
}

void CVVertexEffect::apply(std::span<const CVScreenVertex> source,
                           std::span<CVScreenVertex> target) const {
    ApplyTo<CVScreenVertex>(
        transform(), source, target,
        [](const CVScreenVertex& v) {
            return std::pair{v.u, v.v};
        },
        [](CVScreenVertex& v, float u, float w) {
            v.u = u;
            v.v = w;
        });
}

// --- fade

void CVFadeEffect::update(float dt) {
    alpha = std::max(0.0f, alpha - dt * rate);
}

CVVertexTransform CVFadeEffect::transform() const {
    CVVertexTransform t;
    t.override_color = true;
    t.color = WhiteWithAlpha(alpha);
    return t;
}

std::unique_ptr<CVVertexEffect> CVFadeEffect::clone() const {
    return std::make_unique<CVFadeEffect>(*this);
}

// --- anim

CVAnimEffect::CVAnimEffect(int columns_, int rows_, float frame_rate_)
    : columns(std::clamp(columns_, 1, kMaxCells)), rows(std::clamp(rows_, 1, kMaxCells)),
      frame_rate(frame_rate_) {}

void CVAnimEffect::update(float dt) {
    if (finished)
        return;
    clock += dt;
    int cells = std::max(columns, 1) * std::max(rows, 1);
    float position = clock * frame_rate;
    // The frame index is taken modulo the cell count before converting, so a long
    // clock or a huge rate cannot overflow the integer (a position that is not a
    // finite number, set by code, shows the first cell).
    float wrapped = std::isfinite(position) && position > 0.0f
                        ? std::fmod(position, static_cast<float>(cells))
                        : 0.0f;
    frame = std::clamp(static_cast<int>(wrapped), 0, cells - 1);
    if (play_once && static_cast<float>(cells - 1) <= position) {
        finished = true;
        frame = cells - 1;
    }
}

CVVertexTransform CVAnimEffect::transform() const {
    int c = std::max(columns, 1), r = std::max(rows, 1);
    int k = finished ? c * r - 1 : frame;
    CVVertexTransform t;
    t.u_scale = 1.0f / static_cast<float>(c);
    t.v_scale = 1.0f / static_cast<float>(r);
    t.u_offset = static_cast<float>(k % c) / static_cast<float>(c);
    t.v_offset = static_cast<float>(k / c) / static_cast<float>(r);
    return t;
}

void CVAnimEffect::restart() {
    clock = 0;
    frame = 0;
    finished = false;
}

std::unique_ptr<CVVertexEffect> CVAnimEffect::clone() const {
    return std::make_unique<CVAnimEffect>(*this);
}

// --- movingtex

void CVMovingTexEffect::update(float dt) {
    // Each offset is wrapped into [0, 1); a non-finite value starts again at 0.
    auto wrap = [](float value) {
        value -= std::floor(value);
        return std::isfinite(value) && value < 1.0f ? value : 0.0f;
    };
    offset_u = wrap(offset_u + dt * speed_u);
    offset_v = wrap(offset_v + dt * speed_v);
    if (alpha_animation)
        alpha = std::clamp(alpha + dt * alpha_rate, 0.0f, std::max(max_alpha, 0.0f));
}

CVVertexTransform CVMovingTexEffect::transform() const {
    CVVertexTransform t;
    t.u_offset = offset_u;
    t.v_offset = offset_v;
    if (alpha_animation) {
        t.override_color = true;
        t.color = WhiteWithAlpha(alpha);
    }
    return t;
}

std::unique_ptr<CVVertexEffect> CVMovingTexEffect::clone() const {
    return std::make_unique<CVMovingTexEffect>(*this);
}

// --- flick

CVFlickEffect::CVFlickEffect(float speed_, int minimum_, int maximum_)
    : speed(speed_), minimum(minimum_), maximum(maximum_), clock(static_cast<float>(VRand())) {}

void CVFlickEffect::update(float dt) {
    clock += dt;
}

int CVFlickEffect::grey() const {
    float half = static_cast<float>(maximum - minimum) / 2.0f;
    float wave = std::sin(clock * speed); // NaN when the clock or speed is not finite
    if (!std::isfinite(wave))
        wave = 0.0f;
    return static_cast<int>(wave * half) + minimum + (maximum - minimum) / 2;
}

CVVertexTransform CVFlickEffect::transform() const {
    CVVertexTransform t;
    t.override_color = true;
    int g = grey();
    t.color = VColorARGB(0, g, g, g);
    return t;
}

std::unique_ptr<CVVertexEffect> CVFlickEffect::clone() const {
    return std::make_unique<CVFlickEffect>(speed, minimum, maximum);
}

// --- factory

std::unique_ptr<CVVertexEffect> VCreateVertexEffect(std::string_view kind,
                                                    const std::vector<std::string>& parameters) {
    // Each number is kept in its range as it is read: rates and speeds in
    // +-kMaxRate (NaN reads as 0), atlas sides in 1 .. kMaxCells, the flicker's
    // greys in 0 .. 255.
    auto rate = [&](std::size_t i) {
        return i < parameters.size() ? VReadFloat(parameters[i], -kMaxRate, kMaxRate) : 0.0f;
    };
    auto side = [&](std::size_t i) {
        return i < parameters.size() ? VReadInt(parameters[i], 1, kMaxCells) : 1;
    };
    auto grey = [&](std::size_t i) {
        return i < parameters.size() ? VReadInt(parameters[i], 0, 255) : 0;
    };
    if (kind == "fade")
        return std::make_unique<CVFadeEffect>(rate(0));
    if (kind == "anim")
        return std::make_unique<CVAnimEffect>(side(0), side(1), rate(2));
    if (kind == "movingtex")
        return std::make_unique<CVMovingTexEffect>(rate(0), rate(1));
    if (kind == "flick")
        return std::make_unique<CVFlickEffect>(rate(0), grey(1), grey(2));
    return nullptr;
}
