// Object descriptors, read with CVTextReader (comments, trimming, tag lines):
//
//   object=<kind>                 first line: "particles", "empty" or a mesh file
//   key=value                     stored in the current section (key lowered;
//                                 value after the first "=", quotes honoured)
//   [name]                        a new current section, named in lower case
//   [sprite]                      two fixed lines follow:
//   w h                             half width and half height
//   x y z [flag]                    position; no fourth word or "1": random roll
//   [autosprite2]                 three fixed lines: point A, point B, half width
//
// Sprite and autosprite names are "sprite<N>" / "autosprite<N>", N = the number
// of both kinds built before in the file; the current section becomes that name.
//
// Section keys, applied to the child of the same name and then to its children:
//   texturefile1..3   textures 0..2          effectfile   name[,shared]
//   type              > 0: translucent       glow         level (2 flags the parent)
//   collision         == 1: weapons test it  vertexeffect kind p1,p2,...
// A missing texturefile1 or effectfile reports "error in %s!!!\n".
// Numbers are read the atoi / atof way, without overflow or NaN (VNumber.h).
#include "Velox/scene/VLoader.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VNumber.h"
#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VFile.h"
#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VMesh.h"
#include "Velox/scene/VParticles.h"
#include "Velox/scene/VVertexEffects.h"

#include <map>
#include <string>
#include <vector>

namespace {

using Section = std::map<std::string, std::string>;
using SectionTable = std::map<std::string, Section>;

// The text with its double quotes removed ("" inside quotes is one quote).
std::string Unquote(std::string_view text) {
    // A doubled quote counts as a literal one only while a quoted run is open: "a ""b"" c" in
    // quotes gives a "b" c. An unclosed quote simply runs to the end. Trimming comes last, so
    // blanks at the ends go even when they were quoted.
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                out += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        out += c;
    }
    return std::string(VTrim(out));
}

// Splits "key = value" at the first "=" outside quotes; false without one.
bool SplitParameter(std::string_view line, std::string& key, std::string& value) {
    // The key is lowered but the value keeps its case. An "=" inside quotes before the separator
    // is passed over, and after the separator any "=" belongs to the value, so A=b=c gives key "a"
    // and value "b=c". Without a separator, key and value are left untouched.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == '=' && !quoted) {
            key = VLower(VTrim(line.substr(0, i)));
            value = Unquote(line.substr(i + 1));
            return true;
        }
    }
    return false;
}

std::vector<std::string> Words(std::string_view line, std::string_view separator) {
    std::vector<std::string> words;
    CVTokenizer tokens(line, separator, true);
    std::string word;
    // Empty and single-blank tokens are dropped so that extra spacing does not shift the positions
    // Number() reads by.
    while (tokens.next(word))
        if (!word.empty() && word != " ")
            words.push_back(word);
    return words;
}

float Number(const std::vector<std::string>& words, std::size_t i) {
    // A missing word reads as 0, so a short line still gives a complete part.
    return i < words.size() ? VReadFloat(words[i]) : 0.0f;
}

// Result of reading one descriptor. Parts in built wait here until the model exists, and their
// count supplies the next number for sprite and autosprite names.
struct Descriptor {
    std::string kind;
    SectionTable sections;
    std::vector<std::unique_ptr<CVComponent>> built; // sprites and autosprites
};

void ReadSections(CVTextReader& reader, Descriptor& d) {
    // Until the first tag, current is empty, so earlier parameters land in a section without a
    // name.
    std::string line, current;
    while (reader.read_line(line)) {
        if (!reader.is_tag()) {
            std::string key, value;
            if (SplitParameter(line, key, value))
                d.sections[current][key] = value;
            continue;
        }
        std::string tag = VLower(line);
        // The count is taken before the new part is added and covers both kinds: sprite,
        // autosprite2, sprite become sprite0, autosprite1, sprite2.
        std::string name = std::to_string(d.built.size());
        if (tag == "sprite") {
            std::string size_line, position_line;
            // The fixed lines are consumed here, so the outer loop does not treat them as
            // parameters or tags.
            reader.read_line(size_line);
            reader.read_line(position_line);
            auto size = Words(size_line, " ");
            auto position = Words(position_line, " ");
            bool roll = position.size() < 4 || position[3] == "1";
            auto sprite = std::make_unique<CVSprite>(
                Number(size, 0), Number(size, 1),
                D3DXVECTOR3(Number(position, 0), Number(position, 1), Number(position, 2)), roll);
            name = "sprite" + name;
            sprite->set_name(name);
            d.built.push_back(std::move(sprite));
            current = name;
        } else if (tag == "autosprite2") {
            std::string a_line, b_line, width_line;
            reader.read_line(a_line);
            reader.read_line(b_line);
            reader.read_line(width_line);
            auto a = Words(a_line, " ");
            auto b = Words(b_line, " ");
            auto width = Words(width_line, " ");
            auto strip = std::make_unique<CVAutoSprite>(
                D3DXVECTOR3(Number(a, 0), Number(a, 1), Number(a, 2)),
                D3DXVECTOR3(Number(b, 0), Number(b, 1), Number(b, 2)), Number(width, 0));
            name = "autosprite" + name;
            strip->set_name(name);
            d.built.push_back(std::move(strip));
            current = name;
        } else {
            current = tag;
        }
        // In a "particles" file this matters: a tag with no keys still yields an emitter, with
        // default parameters.
        d.sections[current]; // a section exists once it is named
    }
}

// Looks up the section by the part's final name, so a part that attach_component renamed to
// "wheel_" takes its keys from [wheel_], not [wheel]. A part that is no drawable still gets the
// missing-key traces, but nothing is set on it.
void ApplySection(const std::string& file, const SectionTable& sections, CVComponent& part) {
    auto* drawable = dynamic_cast<CVDrawable*>(&part);
    static const Section kEmpty;
    auto found = sections.find(VLower(part.name()));
    // A part without a section runs through the same code with no keys, so the missing texture and
    // effect are still traced and its children are still visited.
    const Section& section = found == sections.end() ? kEmpty : found->second;
    // Null means the key is absent; a key with an empty value is still found.
    auto value = [&](const char* key) -> const std::string* {
        auto it = section.find(key);
        return it == section.end() ? nullptr : &it->second;
    };

    static const char* const kTextureKeys[] = {"texturefile1", "texturefile2", "texturefile3"};
    // Slots are set in rising order because set_texture appends to a part that has fewer textures.
    for (int slot = 0; slot < 3; ++slot) {
        if (const std::string* texture = value(kTextureKeys[slot])) {
            if (drawable)
                drawable->set_texture(slot, *texture);
        } else if (slot == 0) {
            VTrace("error in %s!!!\n", file.c_str());
        }
    }
    if (const std::string* effect = value("effectfile")) {
        auto fields = SplitArguments(*effect);
        bool shared = false;
        // Field 0 is the effect name; "shared" may stand in any later field and must match
        // exactly.
        for (std::size_t i = 1; i < fields.size(); ++i)
            shared = shared || fields[i] == "shared";
        if (drawable)
            drawable->set_effect(fields.empty() ? std::string() : fields[0], shared);
    } else {
        VTrace("error in %s!!!\n", file.c_str());
    }
    if (drawable) {
        // An absent key leaves the part's flag as it was built.
        if (const std::string* type = value("type"))
            drawable->translucent = VReadInt(*type) > 0;
        if (const std::string* glow = value("glow")) {
            drawable->glow = VReadInt(*glow);
            // Top-level parts have no parent drawable, hence the null test. The parent's own
            // section was applied before its children's and does not write glow_flag, so the mark
            // stays.
            if (drawable->glow == 2 && drawable->parent())
                drawable->parent()->glow_flag = true;
        }
        if (const std::string* collision = value("collision"))
            drawable->collision = VReadInt(*collision) == 1;
        if (const std::string* vertex_effect = value("vertexeffect")) {
            // The first blank separates the kind from its parameters: "wave 1,2" gives kind "wave"
            // and the text "1,2" to split. With no blank, substr takes the whole text as the kind
            // and the parameters stay empty.
            std::string_view text = VTrim(*vertex_effect);
            std::size_t blank = text.find_first_of(" \t");
            std::string kind(text.substr(0, blank));
            std::vector<std::string> parameters;
            if (blank != std::string_view::npos)
                parameters = SplitArguments(text.substr(blank + 1));
            // When no effect is created, the part keeps the material it already had.
            if (auto created = VCreateVertexEffect(kind, parameters))
                drawable->set_vertex_effect(std::move(created));
        }
        // Each child is looked up under its own name; it inherits no keys from the parent's
        // section.
        for (const auto& child : drawable->children())
            ApplySection(file, sections, *child);
    }
}

} // namespace

Status VLoadObjectFromMemory(std::string_view file_name, const std::uint8_t* data, std::size_t size,
                             std::unique_ptr<CVGameObject>& out) {
    // Cleared first and filled only on success, so every failure leaves out null.
    out.reset();
    std::string file(file_name);
    CVTextReader reader(data, size);
    std::string line, key, kind;
    // The value keeps its case, so "Particles" does not match the test for "particles" below and
    // is taken as a mesh file name.
    if (!reader.read_line(line) || reader.is_tag() || !SplitParameter(line, key, kind) ||
        key != "object" || kind.empty()) {
        VTrace("undefined mesh in file - %s\n", file.c_str());
        return E_FAIL;
    }
    Descriptor d;
    d.kind = kind;
    ReadSections(reader, d);

    std::unique_ptr<CVGameObject> root;
    if (kind == "particles") {
        root = std::make_unique<CVGameObject>("particles");
        // The map is sorted, so emitters are attached in name order, not file order. Each section
        // serves twice: all its keys go to the emitter parameters, then ApplySection reads the
        // drawable keys from it.
        for (const auto& [name, section] : d.sections) {
            CVEmitterParams params;
            for (const auto& [k, v] : section)
                params.set(k, v);
            auto emitter = std::make_unique<CVParticleEmitter>(name, params);
            emitter->set_name(name);
            // The pointer stays good after the move because the model then owns the emitter.
            CVComponent* raw = emitter.get();
            root->attach_component(std::move(emitter));
            ApplySection(file, d.sections, *raw);
        }
        out = std::move(root);
        return S_OK;
    }
    if (kind == "empty") {
        root = std::make_unique<CVGameObject>("empty");
    } else {
        std::string mesh_path = "Velox\\Objects\\" + kind;
        CVFile mesh_file(mesh_path);
        CVMeshData mesh;
        // The mesh is parsed only once the file has loaded; the || stops at the first failure.
        if (Failed(mesh_file.load()) ||
            Failed(VReadMesh(mesh_file.data(), static_cast<std::size_t>(mesh_file.size()), mesh))) {
            VTrace("can't find \"%s\" mesh or i/o error\n", kind.c_str());
            return E_FAIL;
        }
        // Lowering makes descriptors that differ only in the case of the file name use one mesh
        // name.
        std::string mesh_name = VLower(kind);
        root = std::make_unique<CVGameObject>(mesh_name);
        for (const CVMeshPartData& part : mesh.parts)
            root->attach_component(VBuildMeshPart(mesh_name, part));
    }
    // Sprites follow the mesh parts, in file order. If a mesh part already holds the name
    // "sprite0", the sprite becomes "sprite0_".
    for (auto& built : d.built)
        root->attach_component(std::move(built));
    // Sections are applied after all parts are attached, since only then are the names final.
    for (CVComponent* part : root->components())
        ApplySection(file, d.sections, *part);
    out = std::move(root);
    return S_OK;
}

// Succeeds exactly when out holds a model. The descriptor's bytes belong to the local CVFile and
// need to last only for the call.
Status LoadObject(std::string_view file, std::unique_ptr<CVGameObject>& out) {
    CVFile descriptor("Velox\\Objects\\" + std::string(file));
    if (Failed(descriptor.load())) {
        VTrace("can't open file - %s\n", std::string(file).c_str());
        out.reset();
        VTrace("undefined mesh in file - %s\n", std::string(file).c_str());
        return E_FAIL;
    }
    return VLoadObjectFromMemory(file, descriptor.data(),
                                 static_cast<std::size_t>(descriptor.size()), out);
}

namespace {

// The clone of part `component` of the descriptor `file`, or null (traced).
std::unique_ptr<CVComponent> PartOfFile(std::string_view file, std::string_view component,
                                        Status& status) {
    std::unique_ptr<CVGameObject> loaded;
    status = LoadObject(file, loaded);
    if (!loaded) {
        // Guards against a success status without a model, so a null result always comes with a
        // failure code.
        status = Failed(status) ? status : E_FAIL;
        VELOX_TRACE_ERROR(status);
        return nullptr;
    }
    CVComponent* part = loaded->find_component(component);
    if (!part) {
        VTrace("%.*s: no part %.*s\n", static_cast<int>(file.size()), file.data(),
               static_cast<int>(component.size()), component.data());
        status = E_FAIL;
        return nullptr;
    }
    status = S_OK;
    // The loaded model and its parts end with this function, so the caller gets a copy.
    return part->clone();
}

} // namespace

// Builds a second model beside the old one and swaps at the end, so any failure leaves object as
// it was. After the swap, pointers to the old model or its parts are dead, and the new model
// starts with the default transform and flags.
Status VReplaceComponentFromFile(std::unique_ptr<CVGameObject>& object, std::string_view file,
                                 std::string_view component, std::string_view name) {
    Status status = S_OK;
    std::unique_ptr<CVComponent> part = PartOfFile(file, component, status);
    if (!part)
        return status;
    auto rebuilt = std::make_unique<CVGameObject>(object->name());
    for (const CVComponent* own : object->components())
        if (own->name() != name &&
            Failed(status = rebuilt->add_component(own->clone(), own->name())))
            return status;
    // The replacement goes last: replacing b in a, b, c gives the order a, c, b. If no part had
    // that name, it is simply added.
    if (Failed(status = rebuilt->add_component(std::move(part), name)))
        return status;
    object = std::move(rebuilt);
    return S_OK;
}

Status VAddComponentFromFile(CVGameObject& object, std::string_view file,
                             std::string_view component, std::string_view name) {
    // add_component would refuse a taken name too; testing here saves loading the file.
    if (object.find_component(name))
        return E_FAIL;
    std::unique_ptr<CVGameObject> loaded;
    Status status = LoadObject(file, loaded);
    if (!loaded) {
        VELOX_TRACE_ERROR(Failed(status) ? status : E_FAIL);
        return Failed(status) ? status : E_FAIL;
    }
    CVComponent* part = loaded->find_component(component);
    if (!part)
        return E_FAIL;
    // The clone outlives the loaded model, and add_component gives it its new name, owner and
    // world matrix.
    return object.add_component(part->clone(), name);
}
