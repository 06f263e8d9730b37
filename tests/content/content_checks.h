// Checks of the assembled game directory, shared by the content tests.
//
// Every check runs in the working directory, which must be a game directory
// (the folder holding "Velox"), with the archives opened (OpenArchives) when
// packed files are to be seen. Files are found the way the game finds them:
// the loose file first, then the archives, each path component matched
// case-insensitively. A check returns the problems it found as text lines
// ("" when there are none), so a test can list every broken file at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CVGameObject;

// The entries of a file list: one relative path a line with "/" separators;
// lines starting with "#" and blank lines are skipped. Lines that cannot be
// paths in a game directory (backslashes, a leading "/", "..", blanks at either
// end) are returned in `malformed`.
std::vector<std::string> ReadFileList(std::string_view text, std::vector<std::string>& malformed);

// Whether the game can read the file: Sounds/ and Music/ only as loose files,
// everything else loose or archived. `path` uses "/" or "\" separators.
bool GameFileExists(std::string_view path);

// The lower-case names of the files in a folder of the data directory
// ("Objects", "Effects", ...) with the given extension (".adf"; "" for all):
// the loose folder and every archive together, sorted, each name once.
std::vector<std::string> GameFolderFiles(std::string_view folder, std::string_view extension);

// One object descriptor: it loads through LoadObject without a trace line, each
// part names a texture and an effect that exist (object textures have sizes that
// are powers of two), each section names a part and uses only known keys, and
// each vertex effect is of a known kind. `model_out` receives the loaded model.
std::string DescriptorProblems(const std::string& file,
                               std::unique_ptr<CVGameObject>* model_out = nullptr);

// What the game code looks up in a descriptor: parts by name ("a|b" accepts
// either; "*" any part), optionally with a material kind ("movingtex" for the
// fades and flashes the game drives, "anim" for one-shot flashes), and whether
// some part must be hittable (collision=1).
struct SPartRule {
    const char* part;
    const char* material; // nullptr: any or none
};
std::string PartProblems(const CVGameObject& model, const std::vector<SPartRule>& rules,
                         bool needs_collision);

// A sky box file of Velox\Skybox: the seven header lines, the four lists with the
// lines each entry takes, every descriptor it names in Velox\Objects and every
// cloud file in Velox\Clouds. Names of the descriptors and clouds are added to
// the two lists when given.
std::string SkyBoxProblems(const std::string& file, std::vector<std::string>* descriptors = nullptr,
                           std::vector<std::string>* clouds = nullptr);
// A cloud file of Velox\Clouds: counts, particle blocks, atlas cells 0..3,
// anchor indices in range and the eight closing values.
std::string CloudProblems(const std::string& file);
