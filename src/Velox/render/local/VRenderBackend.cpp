/*
 * Creates and frees the GL objects used for drawing and skips state changes that GL already has.
 * create_objects makes the shared buffers, vertex arrays, white texture and samplers; a mesh
 * geometry gets its own buffers from upload_geometry and loses them in release_geometry. Both
 * compare the geometry's generation with the backend's to tell this context's names from
 * another's. Code that binds a vertex array directly must keep the cached vao in step, or bind_vao
 * skips a bind that is needed.
 */
#include "Velox/render/local/VRenderBackend.h"

#include "Velox/scene/VGeometryCache.h"

#include <algorithm>

namespace {

// The order must follow the values of VBlend, because VBlendFactor uses the value as an index
// without a range check.
const GLenum kBlendFactors[] = {GL_ZERO,      GL_ONE,
                                GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};

} // namespace

GLenum VBlendFactor(VBlend factor) {
    return kBlendFactors[static_cast<int>(factor)];
}

// The array is bound before the index buffer because GL records that binding in the bound vertex
// array. The vertex buffer is recorded only by the glVertexAttribPointer calls, so the layout must
// be set while vbo is still bound.
void VMakeVertexArray(GLuint& vao, GLuint& vbo, GLuint* ibo) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (ibo) {
        glGenBuffers(1, ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *ibo);
    }
}

// The offsets must match CVVertex: three floats each at 0 and 12, packed colours at 24 and 28, uv
// pairs at 32 and 40, ending at byte 48. GL_BGRA fits colours stored as 0xAARRGGBB on a
// little-endian machine, and GL_TRUE scales 0..255 to 0..1.
void VSetupMeshLayout() {
    auto stride = static_cast<GLsizei>(sizeof(CVVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(24));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(28));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(40));
}

// The position takes four floats, so the colour starts at 16 and the uv at 20; a second uv at 28
// needs a stride of at least 36.
void VSetupScreenLayout(GLsizei stride, bool with_uv2) {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(16));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
    if (with_uv2) {
        glEnableVertexAttribArray(5);
        glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(28));
    }
}

void CVRenderBackend::create_objects(int anisotropy) {
    glGenBuffers(1, &frame_ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, frame_ubo);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameUniforms), nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, frame_ubo);

    VMakeVertexArray(stream_vao, stream_vbo, &stream_ibo);
    VSetupMeshLayout();
    VMakeVertexArray(screen_vao, screen_vbo, &screen_ibo);
    VSetupScreenLayout(sizeof(CVScreenVertex), false);
    VMakeVertexArray(line_vao, line_vbo, nullptr);
    VSetupMeshLayout();
    // Unbinding keeps a later index buffer bind from changing the line array, and agrees with a
    // cached vao of 0.
    glBindVertexArray(0);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_texture);
    glBindTexture(GL_TEXTURE_2D, white_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter reads mip levels; this texture has level 0 alone and would be
    // incomplete with it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Samplers of the world layer (stages 0 and 1): linear, or anisotropic
    // filtering with the setting's degree. Translucent parts (particles,
    // sprites, beams, glows) take the nearer mip level instead of blending
    // two: fill rate limits them, and trilinear filtering costs about 1.6
    // times as much on a renderer that runs on the CPU, for soft pictures
    // that look the same.
    glGenSamplers(1, &world_sampler);
    glGenSamplers(1, &translucent_sampler);
    for (GLuint sampler : {world_sampler, translucent_sampler}) {
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                            sampler == world_sampler ? GL_LINEAR_MIPMAP_LINEAR
                                                     : GL_LINEAR_MIPMAP_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (anisotropy >= 2 && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
            glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                static_cast<float>(anisotropy));
    }
}

void CVRenderBackend::destroy_objects() {
    GLuint buffers[] = {frame_ubo, stream_vbo, stream_ibo, screen_vbo, screen_ibo, line_vbo};
    glDeleteBuffers(6, buffers);
    GLuint arrays[] = {stream_vao, screen_vao, line_vao};
    glDeleteVertexArrays(3, arrays);
    glDeleteTextures(1, &white_texture);
    glDeleteSamplers(1, &world_sampler);
    glDeleteSamplers(1, &translucent_sampler);
    glDeleteFramebuffers(1, &scene_fbo);
    glDeleteRenderbuffers(1, &scene_color);
    glDeleteRenderbuffers(1, &scene_depth);
}

// A negative value in the pass lets the list's value stand. The blend switch and both factors go
// together, keyed on pass.blend: factors in a pass whose blend is -1 are ignored.
void CVRenderBackend::set_states(const CVPassStates& list, const CVPassStates& pass) {
    int b = pass.blend >= 0 ? pass.blend : list.blend;
    VBlend s = pass.blend >= 0 ? pass.src : list.src;
    VBlend d = pass.blend >= 0 ? pass.dst : list.dst;
    int c = pass.cull >= 0 ? pass.cull : list.cull;
    int dt = pass.depth_test >= 0 ? pass.depth_test : list.depth_test;
    int dw = pass.depth_write >= 0 ? pass.depth_write : list.depth_write;
    if (b != blend) {
        b ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        blend = b;
    }
    // With blending off the factors have no effect, so GL and the cache both keep the old pair
    // until blending is used again.
    if (b && (int(s) != src || int(d) != dst)) {
        glBlendFunc(VBlendFactor(s), VBlendFactor(d));
        src = int(s);
        dst = int(d);
    }
    if (c != cull) {
        if (c == int(VCull::None)) {
            glDisable(GL_CULL_FACE);
        } else {
            // Direct3D's front faces are clockwise; "cull ccw" culls the others.
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
            glCullFace(c == int(VCull::CCW) ? GL_BACK : GL_FRONT);
        }
        cull = c;
    }
    if (dt != depth_test) {
        dt ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        depth_test = dt;
    }
    if (dw != depth_write) {
        glDepthMask(dw ? GL_TRUE : GL_FALSE);
        depth_write = dw;
    }
}

// Growth at least doubles the size: from 1000 bytes, a need of 1200 gives 2000 and a need of 5000
// gives 5000. Reallocation drops the old contents, so data must be written afterwards. An index
// buffer is bound into the current vertex array, which should therefore be its own.
void CVRenderBackend::grow(GLenum target, GLuint buffer, GLsizeiptr& size, GLsizeiptr needed) {
    glBindBuffer(target, buffer);
    if (needed > size) {
        size = std::max<GLsizeiptr>(needed, size * 2);
        glBufferData(target, size, nullptr, GL_STREAM_DRAW);
    }
}

void CVRenderBackend::upload_geometry(const CVGeometry& g) {
    if (g.generation == generation && g.vertex_array)
        return;
    VMakeVertexArray(g.vertex_array, g.vertex_buffer, &g.index_buffer);
    vao = g.vertex_array;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vertices().size_bytes()), g.vertices().data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices().size_bytes()), g.indices().data(),
                 GL_STATIC_DRAW);
    VSetupMeshLayout();
    g.generation = generation;
    ++geometry_uploads;
}

void CVRenderBackend::release_geometry(const CVGeometry& g) {
    // Names from another generation may belong to unrelated objects in this context, so they are
    // not deleted here.
    if (g.generation != generation || g.vertex_array == 0)
        return;
    // Deleting the bound array resets GL's binding to 0, and GL may hand out the same name again;
    // with a stale vao, bind_vao would then skip binding the new array.
    if (vao == g.vertex_array)
        vao = 0;
    glDeleteVertexArrays(1, &g.vertex_array);
    GLuint buffers[] = {g.vertex_buffer, g.index_buffer};
    glDeleteBuffers(2, buffers);
    g.vertex_array = g.vertex_buffer = g.index_buffer = 0;
    --geometry_uploads;
}
