/*
 * Turns effect text into linked OpenGL programs and caches them by name. A lookup goes through the
 * cache, then the remembered failures, and only then to disk; the loaded text is parsed, and each
 * pass gets its own program from two compiled stages. An effect is stored only when every pass has
 * linked, so a half-built one is freed and never seen by callers. The manager owns the effects,
 * and the plain pointers it hands out last until the effects are unloaded. Building and freeing
 * both call OpenGL, so the context must still be current when the manager is emptied or destroyed.
 */
#include "Velox/render/VEffectManager.h"

#include "Velox/core/VLoadCounters.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VFile.h"
#include "Velox/render/VEffectFile.h"

#include <epoxy/gl.h>

#include <string>

namespace {

// Compiles one stage; on failure traces the effect name and the shader log.
GLuint CompileStage(GLenum type, const std::string& name, const std::string& common,
                    const std::string& body, int first_line) {
    GLuint shader = glCreateShader(type);
    const char* prelude = VEffectPrelude(type == GL_VERTEX_SHADER);
    std::string line_marker = "#line " + std::to_string(first_line + 1) + "\n";
    std::string source = std::string(prelude) + common + line_marker + body;
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        VTrace("effect %s: %s stage does not compile:\n", name.c_str(),
               type == GL_VERTEX_SHADER ? "vertex" : "fragment");
        VTraceText(log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Fills `pass` only after a successful link; on failure it is left untouched and no GL object
// remains.
bool LinkPass(const std::string& name, const CVEffectSource& source, const CVEffectSourcePass& in,
              CVEffectPass& pass) {
    GLuint vertex = CompileStage(GL_VERTEX_SHADER, name, source.common, in.vertex, in.vertex_line);
    GLuint fragment =
        CompileStage(GL_FRAGMENT_SHADER, name, source.common, in.fragment, in.fragment_line);
    // Both stages are compiled before this check, so one run logs the errors of both. Deleting
    // shader 0 is ignored by GL.
    if (!vertex || !fragment) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // An attached shader is only marked for deletion here and goes away with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        VTrace("effect %s: pass does not link:\n", name.c_str());
        VTraceText(log);
        glDeleteProgram(program);
        return false;
    }
    pass.name = in.name;
    pass.states = in.states;
    pass.program = program;
    // A uniform the linked program does not use gives -1, and GL ignores a write to that location.
    pass.world_location = glGetUniformLocation(program, "v_world");
    pass.uv_transform_location = glGetUniformLocation(program, "v_uv_transform");
    pass.color_override_location = glGetUniformLocation(program, "v_override_color");
    pass.override_location = glGetUniformLocation(program, "v_override");
    pass.params_location = glGetUniformLocation(program, "v_params");
    pass.target_location = glGetUniformLocation(program, "v_target");
    GLuint block = glGetUniformBlockIndex(program, "VeloxFrame");
    if (block != GL_INVALID_INDEX)
        glUniformBlockBinding(program, block, 0);
    // glUniform1i writes to the program in use, so it has to be bound before the samplers are set.
    glUseProgram(program);
    // Stops at the first gap: with tex0, tex1 and tex3 the units are 0 and 1, and tex3 is never
    // assigned.
    for (int unit = 0;; ++unit) {
        std::string sampler = "tex" + std::to_string(unit);
        GLint location = glGetUniformLocation(program, sampler.c_str());
        if (location < 0)
            break;
        glUniform1i(location, unit);
        pass.texture_units.push_back(unit);
    }
    glUseProgram(0);
    return true;
}

void FreeEffect(CVEffect& effect) {
    for (CVEffectPass& pass : effect.passes)
        if (pass.program)
            glDeleteProgram(pass.program);
    effect.passes.clear();
}

} // namespace

CVEffectManager::CVEffectManager() = default;

CVEffectManager::~CVEffectManager() {
    for (auto& [name, effect] : effects_)
        FreeEffect(*effect);
}

CVEffect* CVEffectManager::find(std::string_view name) const {
    auto it = effects_.find(name);
    return it == effects_.end() ? nullptr : it->second.get();
}

CVEffect* CVEffectManager::get(std::string_view name, bool shared) {
    if (CVEffect* effect = find(name))
        return effect;
    // A name that failed is not read from disk again until unload_all() or a successful create()
    // under that name.
    if (failed_.find(name) != failed_.end())
        return nullptr;
    std::string key(name);
    CVFile file("Velox\\Effects\\" + key);
    if (Failed(file.load())) {
        VTrace("can't open \"%s\" effect\n", key.c_str());
        failed_.emplace(key, true);
        return nullptr;
    }
    // The view points into the file's buffer, so `file` must outlive the create() call.
    std::string_view text(reinterpret_cast<const char*>(file.data()),
                          static_cast<std::size_t>(file.size()));
    CVEffect* effect = create(key, text, shared);
    if (!effect)
        failed_.emplace(key, true);
    return effect;
}

// An effect already cached under this name wins: the new text and the `shared` flag are then
// ignored. A failure here is not remembered; get() does that for its own calls.
CVEffect* CVEffectManager::create(std::string_view name, std::string_view text, bool shared) {
    if (CVEffect* existing = find(name))
        return existing;
    std::string key(name);
    VCountLoad(VLoadKind::Effect, key);
    CVEffectSource source;
    std::string error;
    if (Failed(VParseEffect(text, source, error))) {
        VTrace("can't create \"%s\" effect\n", key.c_str());
        VTrace("effect %s: %s\n", key.c_str(), error.c_str());
        VELOX_TRACE_ERROR(E_FAIL);
        return nullptr;
    }
    auto effect = std::make_unique<CVEffect>();
    effect->name = key;
    effect->shared = shared;
    for (const CVEffectSourcePass& in : source.passes) {
        CVEffectPass pass;
        if (!LinkPass(key, source, in, pass)) {
            FreeEffect(*effect);
            VTrace("can't create \"%s\" effect\n", key.c_str());
            VELOX_TRACE_ERROR(E_FAIL);
            return nullptr;
        }
        // The effect reports its largest pass: passes with 1 and 3 samplers give 3.
        effect->texture_count =
            std::max<int>(effect->texture_count, static_cast<int>(pass.texture_units.size()));
        effect->passes.push_back(std::move(pass));
    }
    // Taken before the move empties the unique_ptr; the effect itself stays at the same address.
    CVEffect* raw = effect.get();
    effects_[key] = std::move(effect);
    failed_.erase(key);
    if (shared && !first_shared_)
        first_shared_ = raw;
    return raw;
}

// Every CVEffect pointer handed out before is invalid afterwards. Forgotten failures mean the next
// get() tries the disk again.
void CVEffectManager::unload_all() {
    VTrace("%d effects found in memory\n", static_cast<int>(effects_.size()));
    for (auto& [name, effect] : effects_)
        FreeEffect(*effect);
    effects_.clear();
    failed_.clear();
    first_shared_ = nullptr;
    VTrace("effects unloaded from memory successfully\n");
}
