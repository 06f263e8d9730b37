// The GL side of the graphics device, shared by VGraphics.cpp (creation) and
// VGraphicsFrame.cpp (the frame) and by nothing else: the frame's uniform
// block, the streaming buffers of CPU-built geometry, screen quads and lines,
// the samplers, the built-in effects, and a cache of the GL state so that a
// frame sets each state, program, array and texture only when it changes.
#pragma once

#include "Velox/render/VEffectManager.h"
#include "Velox/scene/VDrawable.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

class CVGeometry;

// The frame's shared parameters, laid out as the prelude's std140 block.
struct FrameUniforms {
    float view[16], projection[16], view_projection[16];
    float eye[4], screen[4], particle_tint[4], blur_tint[4];
    float light_position[8][4], light_direction[8][4], light_diffuse[8][4], light_specular[8][4],
        light_ambient[8][4], light_params[8][4];
    std::int32_t light_count[4]; // 1 + the highest enabled point-light slot
    float ambient[4];            // the scene's ambient colour
};

// The GL blend factor of an effect's blend factor.
GLenum VBlendFactor(VBlend factor);

// A vertex array over a new vertex buffer and, if `ibo` is given, a new index
// buffer; all three are left bound for the layout that follows.
void VMakeVertexArray(GLuint& vao, GLuint& vbo, GLuint* ibo);
// The attribute layouts of the bound vertex array: CVVertex, and pre-transformed
// vertices (x, y, z, rhw, colour, uv, then a second uv if `with_uv2`).
void VSetupMeshLayout();
void VSetupScreenLayout(GLsizei stride, bool with_uv2);

struct CVRenderBackend {
    GLuint frame_ubo = 0;
    GLuint stream_vao = 0, stream_vbo = 0, stream_ibo = 0;
    GLsizeiptr stream_vbo_size = 0, stream_ibo_size = 0;
    GLuint screen_vao = 0, screen_vbo = 0, screen_ibo = 0;
    GLsizeiptr screen_vbo_size = 0, screen_ibo_size = 0;
    GLuint line_vao = 0, line_vbo = 0;
    GLsizeiptr line_vbo_size = 0;
    GLuint white_texture = 0;
    GLuint world_sampler = 0;       // opaque lists: trilinear
    GLuint translucent_sampler = 0; // translucent lists: bilinear, nearest mip level
    GLuint scene_fbo = 0, scene_color = 0, scene_depth = 0; // multisampled scene
    int target_width = 0, target_height = 0;
    CVEffect* lit = nullptr;
    CVEffect* additive = nullptr;
    CVEffect* screen = nullptr;
    CVEffect* lines = nullptr;
    std::uint32_t generation = 0;     // geometry uploaded for another device is uploaded again
    std::size_t geometry_uploads = 0; // geometries holding buffers of this context
    FrameUniforms uniforms{};
    std::vector<CVVertex> stream_vertices;
    std::vector<std::uint32_t> stream_indices;

    // State cache: -1 unknown.
    int blend = -1, cull = -1, depth_test = -1, depth_write = -1;
    int src = -1, dst = -1;
    GLuint program = 0;
    GLuint vao = 0;
    GLuint bound[4] = {~0u, ~0u, ~0u, ~0u};

    // The buffers, vertex arrays, white texture and samplers; the built-in
    // effects and the scene target are the device's to make.
    void create_objects(int anisotropy);
    void destroy_objects();
    // Deletes the buffers of a geometry uploaded for this context.
    void release_geometry(const CVGeometry& geometry);

    void reset_cache() {
        blend = cull = depth_test = depth_write = src = dst = -1;
        program = 0;
        vao = 0;
        for (GLuint& b : bound)
            b = ~0u;
    }
    // The list's states, each overridden by the pass where it names one.
    void set_states(const CVPassStates& list, const CVPassStates& pass);
    void use(GLuint p) {
        if (p != program) {
            glUseProgram(p);
            program = p;
        }
    }
    void bind_vao(GLuint v) {
        if (v != vao) {
            glBindVertexArray(v);
            vao = v;
        }
    }
    void bind_texture(int unit, GLuint id) {
        if (bound[unit] == id)
            return;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, id);
        bound[unit] = id;
    }
    // Binds a streaming buffer and makes it hold at least `needed` bytes. The
    // storage is kept from frame to frame (no orphaning): a new block each frame
    // costs the software renderer an allocation and its page faults, and as the
    // last frame has been presented, the update waits for nothing.
    static void grow(GLenum target, GLuint buffer, GLsizeiptr& size, GLsizeiptr needed);
    // Gives a cached mesh part its GL buffers on first use with this device.
    void upload_geometry(const CVGeometry& g);
};
