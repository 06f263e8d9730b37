// The checks of content_checks.h. The sky box and cloud readers here follow the
// line layouts the backdrop reads (documented in the header and below), so a
// file that would shift the game's reading by a line is reported with the line
// where it goes wrong.
//
// Sky box file (Velox\Skybox\skyboxN.txt), one label word then the values:
//   scale s | sky NAME | sun NAME | sun position x y z | sun size s
//   sun colour r g b | ambient r g b           (colours 0..255)
//   count A, then per entry: NAME | x y z | size | roll
//   count B, C, D, then per entry: NAME | x y z | size | d | e | f
//   (list C names cloud files of Velox\Clouds, the others descriptors)
// Cloud file (Velox\Clouds\NAME), one label token then the values:
//   count N | N x (x y z) | count M | M x (x y z | column row | angle | anchor |
//   half width half height) | fade-out | fade-in | brightness | five keys
#include "content_checks.h"

#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VArchive.h"
#include "Velox/files/VFile.h"
#include "Velox/files/VPath.h"
#include "Velox/render/VTextureManager.h"
#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VLoader.h"
#include "Velox/scene/VParticles.h"
#include "Velox/scene/VVertexEffects.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// An empty list gives an empty string, which is how the checks below say that they found nothing
// wrong.
std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += (out.empty() ? "" : "; ") + line;
    return out;
}

// Trailing newlines go first so that the result does not end in a separator: two lines "a" and
// "b", each ended by a newline, become "a | b".
std::string OneLine(std::string text) {
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string(" | ") : std::string(1, c);
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The sizes are compared first because the subtraction is unsigned: for a text shorter than the
// suffix it would wrap, and substr would throw.
bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// n & (n - 1) clears the lowest set bit, so it is zero when a single bit is set: 64 & 63 is 0,
// while 48 & 47 is 32. Zero has no bit set and needs the separate test.
bool IsPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// Visits the drawables depth first, a parent before its children, and skips components that are
// not drawables. The inner function is held in a std::function so that it can call itself.
void WalkDrawables(const CVGameObject& model, const std::function<void(CVDrawable&)>& visit) {
    std::function<void(CVDrawable&)> walk = [&](CVDrawable& part) {
        visit(part);
        for (const auto& child : part.children())
            walk(*child);
    };
    for (CVComponent* component : model.components())
        if (auto* drawable = dynamic_cast<CVDrawable*>(component))
            walk(*drawable);
}

// "" or why an object texture cannot be used; remembered per name.
std::string TextureProblem(const std::string& name) {
    // Lives as long as the process, so a texture shared by many descriptors is loaded and decoded
    // once. Failures are remembered too, which means that the first answer for a name stands even
    // if the files change later.
    static std::map<std::string, std::string> known;
    auto found = known.find(name);
    if (found != known.end())
        return found->second;
    std::string problem;
    CVFile file("Velox\\Textures\\" + name);
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    // Each test builds on the one before: decoding needs the loaded bytes, and width and height
    // mean something only after a successful decode.
    if (Failed(file.load()))
        problem = "texture " + name + " is missing";
    else if (!VDecodeImage(file.data(), static_cast<std::size_t>(file.size()), rgba, width, height))
        problem = "texture " + name + " does not decode";
    else if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
        problem = "texture " + name + " is " + std::to_string(width) + "x" +
                  std::to_string(height) + ", not powers of two";
    known.emplace(name, problem);
    return problem;
}

// The descriptor's sections as the loader names them, with their keys.
struct SSections {
    // The value on the file's first line in lower case; empty when that line has no equals sign.
    std::string kind;
    // Vectors of pairs keep the file's order and also keep repeated sections and keys, which a map
    // would merge.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> list;
    std::vector<std::string> problems;
};

// Takes the kind from the first line, then sorts the later lines into tags and key=value pairs. A
// line that is neither is noted in problems and the reading goes on, so one call can report
// several bad lines. An empty file gives an empty result.
SSections ReadSections(const std::uint8_t* data, std::size_t size) {
    SSections s;
    CVTextReader reader(data, size);
    std::string line;
    if (!reader.read_line(line))
        return s;
    std::size_t equals = line.find('=');
    if (equals != std::string::npos)
        s.kind = VLower(VTrim(std::string_view(line).substr(equals + 1)));
    int built = 0;
    bool keys_before_tag = false;
    while (reader.read_line(line)) {
        if (reader.is_tag()) {
            std::string tag = VLower(line);
            // These two tags are followed by plain data lines, two after sprite and three after
            // autosprite2. They are read and dropped here, because the key=value test below would
            // report them.
            int data_lines = tag == "sprite" ? 2 : tag == "autosprite2" ? 3 : 0;
            if (data_lines) {
                // Such parts get a made-up name, and both kinds share one counter: the tags
                // sprite, autosprite2, sprite become sprite0, autosprite1, sprite2. The names must
                // agree with those of the loaded model, since DescriptorProblems looks them up
                // there.
                tag = (data_lines == 2 ? "sprite" : "autosprite") + std::to_string(built++);
                for (int i = 0; i < data_lines; ++i)
                    reader.read_line(line);
            }
            s.list.push_back({tag, {}});
            continue;
        }
        equals = line.find('=');
        if (equals == std::string::npos) {
            s.problems.push_back("line \"" + line + "\" is not key=value");
            continue;
        }
        // Keys need a section to go into, so one with an empty name is opened for them. This can
        // happen only once per file, as the list is not empty afterwards.
        if (s.list.empty()) {
            keys_before_tag = true;
            s.list.push_back({"", {}});
        }
        s.list.back().second.emplace_back(VLower(VTrim(std::string_view(line).substr(0, equals))),
                                          std::string(VTrim(line.substr(equals + 1))));
    }
    if (keys_before_tag)
        s.problems.push_back("keys stand before the first [section]");
    return s;
}

// The drawable keys are listed here, while emitter keys are tried out on a scratch
// CVEmitterParams: a key that set() accepts is known. That way the emitter's own list need not be
// repeated. Emitter keys count only in a particles descriptor.
bool KnownKey(const std::string& key, bool particles) {
    static const std::set<std::string> part_keys = {"texturefile1", "texturefile2", "texturefile3",
                                                    "effectfile",   "type",         "glow",
                                                    "collision",    "vertexeffect"};
    if (part_keys.count(key))
        return true;
    CVEmitterParams scratch;
    return particles && scratch.set(key, "0");
}

// The words of a line split at blanks; an empty word (two blanks in a row) is
// kept, since the game would read it as a field.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> words;
    CVTokenizer tokens(line, " ", true);
    std::string word;
    // A token that is itself a blank is turned into an empty word, which CVLineCursor::values()
    // then reports as two blanks in a row.
    while (tokens.next(word))
        words.push_back(word == " " ? std::string() : word);
    return words;
}

// strtod must consume the text to its end: 1e3 passes, 12a does not. Empty text is refused first,
// because strtod would stop at its end and it would look fully read.
bool IsNumber(const std::string& text) {
    if (text.empty())
        return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

// A reader of label-and-values lines that notes the first place it goes wrong.
class CVLineCursor {
public:
    // Reads the whole file up front, so that left() can tell how many lines remain. The cursor
    // keeps a reference to the problems list, which must therefore outlive it. A file that does
    // not load breaks the cursor at once.
    CVLineCursor(const std::string& path, std::vector<std::string>& problems)
        : problems_(problems) {
        CVFile file(path);
        if (Failed(file.load())) {
            problems_.push_back("missing");
            broken_ = true;
            return;
        }
        CVTextReader reader(file.data(), static_cast<std::size_t>(file.size()));
        std::string line;
        while (reader.read_line(line))
            lines_.push_back(line);
    }
    bool broken() const { return broken_; }
    std::size_t left() const { return broken_ ? 0 : lines_.size() - next_; }

    // The next line's values (label dropped): `count` numbers, or one name when
    // count is 0. Empty after the first problem.
    std::vector<std::string> values(const std::string& what, int count) {
        // After one bad line the following ones can no longer be matched to their meaning, so a
        // broken cursor reads nothing more.
        if (broken_)
            return {};
        if (next_ >= lines_.size())
            return fail("ends before " + what);
        // next_ moves on before the checks, so the messages below can print it as a line number
        // that counts from one.
        const std::string& line = lines_[next_++];
        std::vector<std::string> words = Fields(line);
        // The label plus the values, where a count of 0 still asks for one word, the name: count 3
        // wants 4 words, count 0 wants 2. Further words are no error and stay in the result.
        std::size_t wanted = static_cast<std::size_t>(std::max(count, 1)) + 1;
        if (words.size() < wanted)
            return fail("line " + std::to_string(next_) + " (" + what + "): \"" + line +
                        "\" has too few values");
        // Looks at the wanted words only, so doubled blanks further along the line are not
        // reported.
        for (std::size_t i = 0; i < wanted; ++i)
            if (words[i].empty())
                return fail("line " + std::to_string(next_) + " (" + what + "): \"" + line +
                            "\" has two blanks in a row");
        words.erase(words.begin());
        for (int i = 0; i < count; ++i)
            if (!IsNumber(words[static_cast<std::size_t>(i)]))
                return fail("line " + std::to_string(next_) + " (" + what + "): \"" +
                            words[static_cast<std::size_t>(i)] + "\" is not a number");
        return words;
    }
    // Gives 0 after a problem, so a loop that takes its count from here does not start.
    float number(const std::string& what) {
        auto v = values(what, 1);
        return v.empty() ? 0.0f : static_cast<float>(std::atof(v[0].c_str()));
    }
    // Both bounds are allowed values. One outside them breaks the cursor just as a malformed line
    // does, so the lines after it are not checked.
    void range(const std::string& what, int count, float low, float high) {
        for (const std::string& v : values(what, count)) {
            double x = std::atof(v.c_str());
            if (x < low || x > high) {
                fail(what + " value " + v + " is outside " + std::to_string(int(low)) + ".." +
                     std::to_string(int(high)));
                return;
            }
        }
    }
    // Notes the first problem only. The empty list it returns lets values() report and leave in a
    // single statement.
    std::vector<std::string> fail(const std::string& problem) {
        if (!broken_)
            problems_.push_back(problem);
        broken_ = true;
        return {};
    }

private:
    std::vector<std::string>& problems_;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    bool broken_ = false;
};

} // namespace

// Splits the text at newlines and drops empty lines and those that begin with #. The rest goes to
// the result or to malformed, in the order of the text. A last line without a newline is read as
// well.
std::vector<std::string> ReadFileList(std::string_view text, std::vector<std::string>& malformed) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        // An entry must be a plain relative path with forward slashes. The test for two dots looks
        // at the text and not at path parts, so a name like a..b is malformed too.
        bool bad = VTrim(line) != line || line.find('\\') != std::string::npos || line[0] == '/' ||
                   line.back() == '/' || line.find("..") != std::string::npos;
        (bad ? malformed : paths).push_back(line);
    }
    return paths;
}

bool GameFileExists(std::string_view path) {
    std::string game_path(path);
    std::replace(game_path.begin(), game_path.end(), '/', '\\');
    std::string lower = VLower(game_path);
    // Sounds and music have to be regular files on disk, whereas other paths exist when CVFile can
    // load them. The prefix is compared in lower case, but the path is resolved in the spelling it
    // was given.
    if (StartsWith(lower, "velox\\sounds\\") || StartsWith(lower, "velox\\music\\"))
        return fs::is_regular_file(VResolvePath(game_path));
    CVFile file(game_path);
    return file.load() >= 0;
}

// Merges the loose files of a folder with the entries of the open archives. The set removes names
// found in both places and gives a sorted result, and loose names are put in lower case so that
// they compare equal to the archives' keys.
std::vector<std::string> GameFolderFiles(std::string_view folder, std::string_view extension) {
    std::set<std::string> names;
    const std::string lower_extension = VLower(extension);
    std::error_code error;
    fs::path loose = VResolvePath("Velox\\" + std::string(folder));
    if (fs::is_directory(loose, error))
        for (const auto& entry : fs::directory_iterator(loose, error)) {
            std::string name = VLower(entry.path().filename().string());
            if (entry.is_regular_file() && EndsWith(name, lower_extension))
                names.insert(name);
        }
    const std::string prefix = "velox\\" + VLower(folder) + "\\";
    for (const auto& archive : VArchiveList())
        for (const auto& [key, entry] : archive->table()) {
            // A key outside the folder is cut at its own end, which leaves an empty rest that is
            // dropped below. A rest with a backslash lies in a subfolder and is dropped too: for
            // the folder Objects, velox\objects\a.txt gives a.txt, while velox\objects\b\a.txt
            // gives nothing.
            std::string_view rest =
                std::string_view(key).substr(StartsWith(key, prefix) ? prefix.size() : key.size());
            if (!rest.empty() && rest.find('\\') == std::string_view::npos &&
                EndsWith(rest, lower_extension))
                names.insert(std::string(rest));
        }
    return {names.begin(), names.end()};
}

// Checks a descriptor twice: first the model that LoadObject builds from it, then its text, where
// unknown keys and sections without a part show up. When model_out is given it receives the model
// even if there were problems, but it stays untouched when the loading failed.
std::string DescriptorProblems(const std::string& file, std::unique_ptr<CVGameObject>* model_out) {
    std::vector<std::string> problems;
    std::unique_ptr<CVGameObject> model;
    {
        // The capture ends with this block, so trace output from the later checks is not blamed on
        // the loading. Output during the load is a problem even when the load succeeds.
        CVTraceCapture trace;
        Status status = LoadObject(file, model);
        if (!trace.text().empty())
            problems.push_back("trace: " + OneLine(trace.text()));
        if (Failed(status) || !model) {
            problems.push_back("does not load");
            return Join(problems);
        }
    }
    std::set<std::string> part_names;
    WalkDrawables(*model, [&](CVDrawable& part) {
        const std::string name = VLower(part.name());
        part_names.insert(name);
        const auto& textures = part.texture_names();
        // Only the first texture is required; empty names in later places are passed over.
        if (textures.empty() || textures[0].empty())
            problems.push_back("part '" + name + "' has no texturefile1");
        for (const std::string& texture : textures)
            if (!texture.empty()) {
                std::string problem = TextureProblem(texture);
                if (!problem.empty())
                    problems.push_back("part '" + name + "': " + problem);
            }
        if (part.effect_name().empty())
            problems.push_back("part '" + name + "' has no effectfile");
        else if (!GameFileExists("Velox\\Effects\\" + part.effect_name()))
            problems.push_back("part '" + name + "': effect " + part.effect_name() + " is missing");
    });

    CVFile text("Velox\\Objects\\" + file);
    if (text.load() >= 0) {
        SSections sections = ReadSections(text.data(), static_cast<std::size_t>(text.size()));
        problems.insert(problems.end(), sections.problems.begin(), sections.problems.end());
        const bool particles = sections.kind == "particles";
        for (const auto& [name, keys] : sections.list) {
            // Particles descriptors are exempt, and so are keys before the first tag, whose
            // section has an empty name. Both sides of the comparison are in lower case.
            if (!particles && !name.empty() && !part_names.count(name))
                problems.push_back("section [" + name + "] names no part of the model");
            for (const auto& [key, value] : keys) {
                if (!KnownKey(key, particles))
                    problems.push_back("[" + name + "] unknown key '" + key + "'");
                if (key == "vertexeffect") {
                    // The kind is the value's first word; without a blank or tab find_first_of
                    // gives npos and the whole value is taken.
                    std::string kind(value.substr(0, value.find_first_of(" \t")));
                    if (!VCreateVertexEffect(kind, {}))
                        problems.push_back("[" + name + "] unknown vertex effect '" + kind + "'");
                }
            }
        }
    }
    if (model_out)
        *model_out = std::move(model);
    return Join(problems);
}

// Looks up one part for each rule and compares its material when the rule names one. The name "*"
// stands for the first part with a fitting material, and other names may list alternatives
// separated by bars, of which the first that exists is taken.
std::string PartProblems(const CVGameObject& model, const std::vector<SPartRule>& rules,
                         bool needs_collision) {
    std::vector<std::string> problems;
    for (const SPartRule& rule : rules) {
        const std::string wanted = rule.part;
        CVDrawable* found = nullptr;
        if (wanted == "*") {
            WalkDrawables(model, [&](CVDrawable& part) {
                // The walk cannot be stopped early, so the test of found keeps the first match. A
                // rule without a material accepts the first part visited.
                if (!found && (!rule.material ||
                               (part.material() &&
                                rule.material == std::string_view(part.material()->kind()))))
                    found = &part;
            });
        } else {
            std::size_t start = 0;
            while (!found && start <= wanted.size()) {
                // min turns npos into the end of the name, so the last alternative is cut there
                // and start then passes the end. For "body|hull" the bar is at 4 and then at 9,
                // which tries body, then hull, and leaves start at 10.
                std::size_t bar = std::min(wanted.find('|', start), wanted.size());
                found = VFindDrawable(model, wanted.substr(start, bar - start));
                start = bar + 1;
            }
        }
        if (!found) {
            problems.push_back(wanted == "*"
                                   ? std::string("no part with a '") + rule.material + "' material"
                                   : "no part '" + wanted + "'");
            continue;
        }
        // A part found by name can still have the wrong material. It is reported then, and the
        // remaining alternatives are not tried.
        if (rule.material &&
            (!found->material() || rule.material != std::string_view(found->material()->kind())))
            problems.push_back("part '" + found->name() + "' needs a '" + rule.material +
                               "' material, has " +
                               (found->material() ? found->material()->kind() : "none"));
    }
    if (needs_collision) {
        bool hittable = false;
        WalkDrawables(model, [&](CVDrawable& part) { hittable = hittable || part.collision; });
        if (!hittable)
            problems.push_back("no part with collision=1");
    }
    return Join(problems);
}

// Each read through the cursor takes one line, so the order of the calls below is the file's
// format and must change along with it. Either output list may be null; names are added to them in
// file order, repeats included.
std::string SkyBoxProblems(const std::string& file, std::vector<std::string>* descriptors,
                           std::vector<std::string>* clouds) {
    std::vector<std::string> problems;
    CVLineCursor in("Velox\\Skybox\\" + file, problems);
    // A name whose file does not exist is reported without breaking the cursor, since its line is
    // well formed and the next ones can still be read. It is added to the output list all the
    // same.
    auto name = [&](const std::string& what, bool cloud) {
        auto v = in.values(what, 0);
        if (v.empty())
            return;
        const std::string folder = cloud ? "Velox\\Clouds\\" : "Velox\\Objects\\";
        if (!GameFileExists(folder + v[0]))
            problems.push_back(what + " names " + v[0] + ", which is not in " + folder);
        if (auto* out = cloud ? clouds : descriptors)
            out->push_back(v[0]);
    };
    in.values("scale", 1);
    name("the sky model", false);
    name("the sun", false);
    in.values("the sun position", 3);
    in.values("the sun size", 1);
    in.range("the sun colour", 3, 0, 255);
    in.range("the ambient colour", 3, 0, 255);
    const char* const lists[] = {"A", "B", "C", "D"};
    for (const char* list : lists) {
        const std::string label = std::string("list ") + list;
        const int count = static_cast<int>(in.number(label + " count"));
        const bool flat = label == "list A";
        // A count that is too large ends the loop at the first line that is missing or malformed,
        // instead of going through all the entries it promises.
        for (int i = 1; i <= count && !in.broken(); ++i) {
            const std::string entry = label + " entry " + std::to_string(i);
            name(entry, label == "list C");
            in.values(entry + " position", 3);
            in.values(entry + " size", 1);
            // List A has one angle and the others three, so an entry takes 4 lines in list A and 6
            // in lists B, C and D.
            for (int angle = 0; angle < (flat ? 1 : 3); ++angle)
                in.values(entry + " angle", 1);
        }
    }
    // A last list whose count is too small reads without an error, and only the lines left over
    // give it away.
    if (!in.broken() && in.left() > 0)
        problems.push_back(std::to_string(in.left()) +
                           " lines follow list D (a count does not match its entries)");
    return Join(problems);
}

// Works like SkyBoxProblems: the calls follow the file's lines in order, and the first bad line
// ends the reading.
std::string CloudProblems(const std::string& file) {
    std::vector<std::string> problems;
    CVLineCursor in("Velox\\Clouds\\" + file, problems);
    const int anchors = static_cast<int>(in.number("the anchor count"));
    for (int i = 1; i <= anchors && !in.broken(); ++i)
        in.values("anchor " + std::to_string(i), 3);
    const int particles = static_cast<int>(in.number("the particle count"));
    // Going through fail() also breaks the cursor, so the reads below add no further problems.
    if (!in.broken() && particles < 1)
        in.fail("no particles");
    for (int i = 1; i <= particles && !in.broken(); ++i) {
        const std::string p = "particle " + std::to_string(i);
        in.values(p + " position", 3);
        in.range(p + " atlas cell", 2, 0, 3);
        in.values(p + " angle", 1);
        // Anchors are numbered from 0: with 4 of them the index runs from 0 to 3. With none the
        // upper bound is -1, so the first particle is reported.
        in.range(p + " anchor", 1, 0, static_cast<float>(anchors - 1));
        in.values(p + " size", 2);
    }
    in.values("the fade-out time", 1);
    in.values("the fade-in time", 1);
    in.range("the brightness", 1, 0, 255);
    for (int key = 1; key <= 5; ++key)
        in.range("brightness key " + std::to_string(key), 1, 0, 255);
    if (!in.broken() && in.left() > 0)
        problems.push_back(std::to_string(in.left()) + " lines follow the brightness keys");
    return Join(problems);
}
