// Sound effect patches: the text that describes how each WAVE file of the game
// is synthesised, and its rendering.
//
// Rules: a patch file holds one or more sounds; parsing reports the file and
// line of the first error and yields nothing for that file. Rendering is
// deterministic (each sound seeds the noise generator with its own seed).
#pragma once

#include "VSynth.h"

#include <string>
#include <string_view>
#include <vector>

struct SVSoundPatch {
    std::string name; // output file name, e.g. "laser.wav"
    int rate = 22050;
    double length = 1.0; // seconds; for loops the exact loop length
    bool loop = false;
    double fade = 0.25;    // loops: seconds of the end faded into the beginning
    double loudness = -14; // dBFS reached by the loudest 50 ms
    double ceiling = -1;   // dBFS no peak goes above
    double reverb_mix = 0.0, reverb_room = 0.5, reverb_damping = 0.4;
    double echo_time = 0.0, echo_feedback = 0.0, echo_mix = 0.0;
    std::uint32_t seed = 1;
    std::vector<SVLayer> layers;
};

// Parses the key=value words after "layer = WAVE" (the wave name is the first
// word). `words` is the rest of the line. Returns false with a message on error.
bool ParseLayer(std::string_view words, SVLayer& layer, std::string& error);

// Parses a patch file's text. `source` names it in error messages.
bool ParsePatches(std::string_view text, std::string_view source,
                  std::vector<SVSoundPatch>& patches, std::string& error);

// Renders a patch into mono samples at its rate, normalised, looped or faded.
std::vector<float> RenderPatch(const SVSoundPatch& patch);

// Shared helpers of the text formats.
std::string_view TrimText(std::string_view text);

// Walks the lines of a patch or score text: "//" starts a comment, lines are
// trimmed and empty ones skipped; `number` is the 1-based line of `line`.
class SVLineWalker {
public:
    explicit SVLineWalker(std::string_view text) : text_(text) {}
    bool next(std::string_view& line, int& number);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 0;
};
std::vector<std::string_view> SplitWords(std::string_view text);
// Numbers of both formats are read whole with VParseDouble (Velox/core/VNumber.h).
