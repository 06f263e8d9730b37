// Effect files (".fx"): text, one effect per file. Lines that start with "@"
// (after blanks) are directives; everything else belongs to the block the last
// directive opened. docs/effects.md explains it for content makers.
//
//   // comment                    outside GLSL blocks: ignored, as are blank lines
//   @common                       GLSL put in front of both stages of every pass
//   @pass [name]                  starts a pass; render-state lines may follow:
//     blend off | add | alpha | <src> <dst>   (factors: zero one src_color
//                                  inv_src_color src_alpha inv_src_alpha
//                                  dest_alpha inv_dest_alpha dest_color
//                                  inv_dest_color)
//     cull none | cw | ccw
//     depth_test on | off
//     depth_write on | off
//   @vertex                       GLSL vertex stage of the current pass
//   @fragment                     GLSL fragment stage of the current pass
//
// An effect needs at least one pass and every pass both stages. The engine puts
// its prelude (VEffectPrelude) in front of each stage: "#version 330 core", the
// frame's shared uniform block, the per-draw uniforms, the vertex inputs and the
// lighting helpers.
#include "Velox/render/VEffectFile.h"

#include "Velox/core/VText.h"

#include <cstdio>

namespace {

// Names match exactly, in lower case only. On an unknown word `out` keeps its value.
bool ParseFactor(std::string_view word, VBlend& out) {
    static const struct {
        const char* name;
        VBlend factor;
    } kFactors[] = {
        {"zero", VBlend::Zero},
        {"one", VBlend::One},
        {"src_color", VBlend::SrcColor},
        {"inv_src_color", VBlend::InvSrcColor},
        {"src_alpha", VBlend::SrcAlpha},
        {"inv_src_alpha", VBlend::InvSrcAlpha},
        {"dest_alpha", VBlend::DestAlpha},
        {"inv_dest_alpha", VBlend::InvDestAlpha},
        {"dest_color", VBlend::DestColor},
        {"inv_dest_color", VBlend::InvDestColor},
    };
    for (const auto& f : kFactors)
        if (word == f.name) {
            out = f.factor;
            return true;
        }
    return false;
}

bool ParseSwitch(std::string_view word, int& out) {
    if (word == "on")
        out = 1;
    else if (word == "off")
        out = 0;
    else
        return false;
    return true;
}

// The words are views into `text`, not copies, so they are valid only as long as the text behind
// them. Blanks here are spaces and tabs; a run of them counts as one separator, and trailing ones
// yield no empty word.
std::vector<std::string_view> SplitBlanks(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Reads one render-state line into `states` and changes only the fields that line names. A false
// result makes VParseEffect give up on the whole effect, so a half-applied line, such as a valid
// source factor followed by an unknown destination, needs no undoing.
bool ParseState(std::string_view line, CVPassStates& states) {
    auto words = SplitBlanks(line);
    if (words.size() < 2)
        return false;
    std::string_view key = words[0];
    if (key == "blend") {
        // Three words can only be the explicit pair of factors; the shorthands below take two.
        // "blend one zero" sets One and Zero.
        if (words.size() == 3) {
            states.blend = 1;
            return ParseFactor(words[1], states.src) && ParseFactor(words[2], states.dst);
        }
        if (words.size() != 2)
            return false;
        if (words[1] == "off") {
            states.blend = 0;
        } else if (words[1] == "add") {
            // Both shorthands weight the source by its alpha and differ in what they keep of the
            // destination. For a source of 0.8 with alpha 0.5 over 0.3, "add" gives 0.4 + 0.3 =
            // 0.7 and "alpha" gives 0.4 + 0.15 = 0.55.
            states.blend = 1;
            states.src = VBlend::SrcAlpha;
            states.dst = VBlend::One;
        } else if (words[1] == "alpha") {
            states.blend = 1;
            states.src = VBlend::SrcAlpha;
            states.dst = VBlend::InvSrcAlpha;
        } else {
            return false;
        }
        return true;
    }
    // The remaining keys take exactly one value. Extra words are refused, so a comment cannot
    // follow a state on the same line.
    if (words.size() != 2)
        return false;
    if (key == "cull") {
        if (words[1] == "none")
            states.cull = static_cast<int>(VCull::None);
        else if (words[1] == "cw")
            states.cull = static_cast<int>(VCull::CW);
        else if (words[1] == "ccw")
            states.cull = static_cast<int>(VCull::CCW);
        else
            return false;
        return true;
    }
    if (key == "depth_test")
        return ParseSwitch(words[1], states.depth_test);
    if (key == "depth_write")
        return ParseSwitch(words[1], states.depth_write);
    return false;
}

} // namespace

// Goes through the text once, line by line. `block` tells what the last directive opened, and
// `glsl` points to the string that collects lines, or is null where lines are not GLSL. The first
// error ends the parse with its line number in `error`; `out` may then be partly filled and should
// not be used. On success `error` is not touched.
Status VParseEffect(std::string_view text, CVEffectSource& out, std::string& error) {
    out = CVEffectSource{};
    enum class Block { None, Common, States, Vertex, Fragment } block = Block::None;
    std::string* glsl = nullptr;
    int line_number = 0;
    // Captures line_number by reference, so the message names the line reached when it is called.
    // The reason is appended to the string rather than printed into the buffer, so its length is
    // not limited by the 96 bytes.
    auto fail = [&](const char* why) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "line %d: ", line_number);
        error = buffer;
        error += why;
        return E_FAIL;
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        // Steps over the newline, so a text ending in one does not produce an extra empty line at
        // the end.
        pos = end + 1;
        ++line_number;
        if (raw.find('\0') != std::string_view::npos)
            return fail("zero byte in the text");
        std::string_view line = VTrim(raw);
        // Tested before the GLSL case below, so a directive also ends a GLSL block, and no GLSL
        // line may begin with "@". The "@" itself guarantees that words[0] exists.
        if (!line.empty() && line[0] == '@') {
            auto words = SplitBlanks(line);
            std::string_view directive = words[0];
            // May appear more than once, even between passes: the text is added to what was
            // collected before. State lines cannot resume after it without a new @pass, since
            // lines now go to the GLSL.
            if (directive == "@common") {
                block = Block::Common;
                glsl = &out.common;
            } else if (directive == "@pass") {
                if (words.size() > 2)
                    return fail("@pass takes at most a name");
                // Adding a pass may move the earlier ones in memory and leave `glsl` pointing at a
                // stage string that is gone. It is set to null below before another line is
                // stored.
                out.passes.emplace_back();
                if (words.size() == 2)
                    out.passes.back().name = std::string(words[1]);
                block = Block::States;
                glsl = nullptr;
            } else if (directive == "@vertex" || directive == "@fragment") {
                if (out.passes.empty())
                    return fail("stage before the first @pass");
                CVEffectSourcePass& pass = out.passes.back();
                bool vertex = directive == "@vertex";
                std::string& stage = vertex ? pass.vertex : pass.fragment;
                if (!stage.empty())
                    return fail("stage given twice in one pass");
                (vertex ? pass.vertex_line : pass.fragment_line) = line_number;
                block = vertex ? Block::Vertex : Block::Fragment;
                glsl = &stage;
            } else {
                return fail("unknown directive");
            }
            continue;
        }
        // GLSL is stored untrimmed, with its blank lines and comments, which keeps its line count
        // equal to the file's. This has to come before the test that skips blank and comment
        // lines.
        if (glsl) {
            *glsl += raw;
            *glsl += '\n';
            continue;
        }
        if (line.empty() || line.starts_with("//"))
            continue;
        if (block == Block::States) {
            if (!ParseState(line, out.passes.back().states))
                return fail("unknown render state");
            continue;
        }
        // Reached only before the first directive, because the other blocks have consumed their
        // lines above.
        return fail("text outside a block");
    }
    // The checks from here on concern the whole text, so their messages carry the number of the
    // last line.
    if (out.passes.empty())
        return fail("no @pass");
    // Trimmed first, so a stage holding nothing but blank lines counts as missing.
    for (const CVEffectSourcePass& pass : out.passes)
        if (VTrim(pass.vertex).empty() || VTrim(pass.fragment).empty())
            return fail("a pass lacks its @vertex or @fragment stage");
    return S_OK;
}

// Returns the text to put in front of a stage's GLSL. The string belongs to this function and
// lives until the program ends, so callers may keep the pointer and must not free it.
const char* VEffectPrelude(bool vertex_stage) {
    // Starts with #version directly after the opening bracket, since GLSL allows only blanks and
    // comments before it; this part must therefore stay first. The std140 block fixes the byte
    // offsets the buffer has to follow: the three matrices take 192 bytes, four vectors bring
    // v_light_position to 256, and six arrays of 8 x 16 bytes put v_light_count at 1024, for 1056
    // bytes in all. Adding, moving or resizing a member shifts those after it.
    static const char* const kShared = R"(#version 330 core
layout(std140) uniform VeloxFrame {
    mat4 v_view;
    mat4 v_projection;
    mat4 v_view_projection;
    vec4 v_eye;            // xyz eye point, w total time
    vec4 v_screen;         // width, height, 1 / width, 1 / height
    vec4 v_particle_tint;
    vec4 v_blur_tint;      // rgb tint of the motion blur, a its strength
    vec4 v_light_position[8];
    vec4 v_light_direction[8];
    vec4 v_light_diffuse[8];
    vec4 v_light_specular[8];
    vec4 v_light_ambient[8];
    vec4 v_light_params[8]; // range, attenuation, enabled, directional
    ivec4 v_light_count;    // x: 1 + the highest enabled point-light slot (1: none)
    vec4 v_ambient;         // the scene's ambient colour
};
uniform mat4 v_world;
uniform vec4 v_uv_transform;  // uv x .xy + .zw: the part's material
uniform vec4 v_override_color;
uniform float v_override;     // 1: the material replaces the vertex colour
uniform vec4 v_params;        // free per-draw values (radial blur: x = strength)
uniform vec4 v_target;        // full-screen passes: target width, height, 1 / w, 1 / h

vec2 VeloxUV(vec2 uv) { return uv * v_uv_transform.xy + v_uv_transform.zw; }
vec4 VeloxDiffuse(vec4 color) { return v_override > 0.5 ? v_override_color : color; }
// Render targets are stored bottom row first: flips a top-down v.
vec2 VeloxTargetUV(vec2 uv) { return vec2(uv.x, 1.0 - uv.y); }
)";
    // The input locations must agree with the vertex attributes set up for drawing.
    // VeloxScreenClip adds half a pixel to reach the centre: at width 800, x = 0 becomes 0.5 x 2 /
    // 800 - 1 = -0.99875, while y is flipped because it counts downwards. A point light with
    // attenuation 0.5 at distance 4 is scaled by 1 / 2 = 0.5; a product of zero gives 1, and the
    // cap of 1e4 bounds very near lights. At distance zero VeloxLightShare takes the normal as the
    // light's direction, whereas VeloxSpecular skips the light, as it would divide by zero.
    static const char* const kVertex = R"(
layout(location = 0) in vec4 a_position; // xyz (w = 1); screen vertices: x, y, z, rhw
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_diffuse;
layout(location = 3) in vec4 a_specular;
layout(location = 4) in vec2 a_uv1;
layout(location = 5) in vec2 a_uv2;

// Direct3D depth runs 0..1, OpenGL's -1..1.
vec4 VeloxDepthFix(vec4 clip) { return vec4(clip.xy, clip.z * 2.0 - clip.w, clip.w); }
vec4 VeloxWorldPosition() { return v_world * vec4(a_position.xyz, 1.0); }
vec3 VeloxWorldNormal() { return normalize(mat3(v_world) * a_normal); }
vec4 VeloxClip(vec4 world) { return VeloxDepthFix(v_view_projection * world); }
// Pre-transformed pixels (pixel centres on whole numbers) to clip space.
vec4 VeloxScreenClip(vec4 p) {
    return vec4((p.x + 0.5) * 2.0 * v_screen.z - 1.0, 1.0 - (p.y + 0.5) * 2.0 * v_screen.w,
                clamp(p.z, 0.0, 1.0) * 2.0 - 1.0, 1.0);
}
// A full-screen pass's pixels (of the render target being drawn) to clip space.
vec4 VeloxTargetClip(vec4 p) {
    return vec4((p.x + 0.5) * 2.0 * v_target.z - 1.0, 1.0 - (p.y + 0.5) * 2.0 * v_target.w,
                0.0, 1.0);
}
// The lights of the scene on a vertex: the scene's ambient colour, and ambient
// and diffuse of every enabled light (point lights: range cut-off and
// 1 / (attenuation x distance)); the vertex colour serves as diffuse and
// ambient material. Alpha is the vertex's.
// Slot 0 is the directional light, slots 1 .. v_light_count.x - 1 the point
// lights that may be on: the loops stop there, as shaders run on the CPU here.
vec3 VeloxLightShare(int i, vec3 position, vec3 normal) {
    vec4 params = v_light_params[i];
    vec3 d = v_light_position[i].xyz - position;
    float distance = length(d);
    if (params.z < 0.5 || distance > params.x)
        return vec3(0.0);
    vec3 to_light = distance > 0.0 ? d / distance : normal;
    float denominator = params.y * distance;
    float attenuation = denominator > 0.0 ? min(1.0 / denominator, 1e4) : 1.0;
    float lambert = max(dot(normal, to_light), 0.0);
    return attenuation * (v_light_ambient[i].rgb + v_light_diffuse[i].rgb * lambert);
}
vec4 VeloxLighting(vec3 position, vec3 normal, vec4 color) {
    vec3 sum = v_ambient.rgb;
    if (v_light_params[0].z > 0.5) {
        float lambert = max(dot(normal, -normalize(v_light_direction[0].xyz)), 0.0);
        sum += v_light_ambient[0].rgb + v_light_diffuse[0].rgb * lambert;
    }
    for (int i = 1; i < v_light_count.x; ++i)
        sum += VeloxLightShare(i, position, normal);
    return vec4(clamp(color.rgb * sum, 0.0, 1.0), color.a);
}
// Specular highlights of the enabled lights (Blinn), scaled by the specular colour.
vec3 VeloxHighlight(vec3 normal, vec3 to_light, vec3 to_eye, vec3 color, float power) {
    if (dot(normal, to_light) <= 0.0)
        return vec3(0.0);
    float h = max(dot(normal, normalize(to_light + to_eye)), 0.0);
    return color * pow(h, power);
}
vec3 VeloxSpecular(vec3 position, vec3 normal, vec4 specular, float power) {
    vec3 sum = vec3(0.0);
    vec3 to_eye = normalize(v_eye.xyz - position);
    if (v_light_params[0].z > 0.5)
        sum += VeloxHighlight(normal, -normalize(v_light_direction[0].xyz), to_eye,
                              v_light_specular[0].rgb, power);
    for (int i = 1; i < v_light_count.x; ++i) {
        vec4 params = v_light_params[i];
        vec3 d = v_light_position[i].xyz - position;
        float distance = length(d);
        if (params.z < 0.5 || distance > params.x || distance <= 0.0)
            continue;
        float denominator = params.y * distance;
        float attenuation = denominator > 0.0 ? min(1.0 / denominator, 1e4) : 1.0;
        sum += attenuation * VeloxHighlight(normal, d / distance, to_eye,
                                            v_light_specular[i].rgb, power);
    }
    return clamp(specular.rgb * sum, 0.0, 1.0);
}
)";
    // The lighting and clip-space helpers are in the vertex part alone, so a fragment stage has
    // only the shared uniforms and helpers, and must write its result to out_color.
    static const char* const kFragment = R"(
layout(location = 0) out vec4 out_color;
)";
    // Both texts are joined once, on the first call, whichever stage is asked for. Being static,
    // they keep the returned pointers valid.
    static std::string vertex = std::string(kShared) + kVertex;
    static std::string fragment = std::string(kShared) + kFragment;
    return vertex_stage ? vertex.c_str() : fragment.c_str();
}
