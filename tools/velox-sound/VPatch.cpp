// Patch files (data/sounds/*.snd), plain text:
//
//   // comment to the end of the line
//   [laser.wav]                      one section per output file
//   rate = 22050                     22050 or 44100
//   length = 0.3                     seconds (loops: the exact loop length)
//   loop = 1                         0 one-shot (default), 1 seamless loop
//   fade = 0.25                      loops: crossfade seconds at the seam
//   loudness = -14                   dBFS of the loudest 50 ms (RMS)
//   ceiling = -1                     dBFS no sample goes above
//   reverb = 0.2 0.5 0.4             wet mix, room size 0..1, damping 0..1
//   echo = 0.12 0.3 0.25             delay seconds, feedback, wet mix
//   seed = 7                         noise seed
//   layer = saw freq=1800>300 decay=0.2 lp=6000>900 ...
//
// A layer line starts with the wave (sine, triangle, saw, square, noise, brown,
// crackle), then key=value words:
//   freq=A or A>B (Hz, swept over `sweep` seconds, default the gate), ratio=R
//   (music: R times the note), curve=exp|lin, start, gate (seconds), gain (dB),
//   pan (-1..1), attack, hold, decay, sustain (0..1), release (the last three as
//   seconds to fall 60 dB), lp= / hp= / bp= cutoff A or A>B (over `fsweep`),
//   q, poles=2|4, fm=ratio:index or ratio:A>B, vib=rate:semitones[:tri],
//   trem=rate:depth, pw (pulse width), voices, detune (cents), drive, density
//   (crackle clicks per second).
#include "VPatch.h"

#include "Velox/core/VNumber.h"
#include "Velox/core/VRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Returns a view into the caller's text, empty when there is only white space. Stripping "\r" as
// well lets files with Windows line ends parse the same way.
std::string_view TrimText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Advances `pos_` past one raw line per turn until something is left after the comment and the
// white space are removed. `number_` counts the skipped lines too, so error messages match what an
// editor shows. The view points into the text given to the constructor, which must outlive it.
bool SVLineWalker::next(std::string_view& line, int& number) {
    while (pos_ < text_.size()) {
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos)
            end = text_.size();
        line = text_.substr(pos_, end - pos_);
        // For a last line without a newline this lands one past the size, which ends the loop on
        // the next call.
        pos_ = end + 1;
        ++number_;
        // The comment is cut before trimming, so "rate = 22050 // low" yields "rate = 22050"
        // without a trailing blank, and a line holding just a comment counts as empty.
        if (std::size_t comment = line.find("//"); comment != std::string_view::npos)
            line = line.substr(0, comment);
        line = TrimText(line);
        if (!line.empty()) {
            number = number_;
            return true;
        }
    }
    return false;
}

// Runs of blanks and tabs count as one separator, so no word is empty; an empty text gives an
// empty list. The words are views into `text`.
std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
        const std::size_t begin = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') {
            ++i;
        }
        if (i > begin) {
            words.push_back(text.substr(begin, i - begin));
        }
    }
    return words;
}

namespace {

// Reads "1800>300" as a move from 1800 to 300 and a plain "440" as a ramp that stays at 440. Just
// the two end values are set here; ParseLayer fills in the time and the curve once it has seen the
// whole line. A failure may leave `from` already changed.
bool ParseRamp(std::string_view text, SVRamp& ramp) {
    const auto arrow = text.find('>');
    if (arrow == std::string_view::npos) {
        if (!VParseDouble(text, ramp.from)) {
            return false;
        }
        ramp.to = ramp.from;
        return true;
    }
    return VParseDouble(text.substr(0, arrow), ramp.from) &&
           VParseDouble(text.substr(arrow + 1), ramp.to);
}

// Splits "a:b:c" into its parts.
std::vector<std::string_view> SplitColons(std::string_view text) {
    // The list has at least one part, and "5:" gives "5" and an empty string, so callers check the
    // count and let number parsing reject the empty part.
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    while (true) {
        const auto colon = text.find(':', begin);
        // Without a further colon the length is a huge unsigned value, which substr cuts to the
        // end of the text.
        parts.push_back(text.substr(begin, colon - begin));
        if (colon == std::string_view::npos) {
            return parts;
        }
        begin = colon + 1;
    }
}

bool ParseWave(std::string_view name, EVWave& wave) {
    static const struct {
        const char* name;
        EVWave wave;
    } waves[] = {{"sine", EVWave::sine},      {"triangle", EVWave::triangle},
                 {"saw", EVWave::saw},        {"square", EVWave::square},
                 {"noise", EVWave::noise},    {"brown", EVWave::brown},
                 {"crackle", EVWave::crackle}};
    for (const auto& entry : waves) {
        if (name == entry.name) {
            wave = entry.wave;
            return true;
        }
    }
    return false;
}

// Handles one key=value word. Fields may be written before their range is checked, so on false the
// layer is half changed and has to be dropped, as both callers of ParseLayer do. `sweep`, `fsweep`
// and `curve` go back to ParseLayer because they affect ramps that a later word may still set.
bool ParseLayerWord(std::string_view key, std::string_view value, SVLayer& layer, double& sweep,
                    double& fsweep, int& curve) {
    double number = 0.0;
    // Parsed up front for the keys that take a single number. Values such as "1800>300" or "lin"
    // are not plain numbers, so a failure matters just to the branches that test `is_number`.
    const bool is_number = VParseDouble(value, number);
    // Despite its name it accepts zero; `ratio` adds its own test because a note frequency times
    // zero would be no pitch.
    auto positive = [&](double& field) {
        field = number;
        return is_number && number >= 0.0;
    };
    if (key == "freq") {
        layer.absolute = true;
        // Both ends must be above zero since the sweep is exponential by default, and such a curve
        // can neither start at zero nor reach it.
        return ParseRamp(value, layer.freq) && layer.freq.from > 0.0 && layer.freq.to > 0.0;
    }
    if (key == "ratio") {
        layer.absolute = false;
        return positive(layer.ratio) && number > 0.0;
    }
    if (key == "lp" || key == "hp" || key == "bp") {
        // A layer has one filter: of several lp, hp and bp words the last one decides both the
        // kind and the cutoff.
        layer.filter = key == "lp"   ? EVFilterKind::lowpass
                       : key == "hp" ? EVFilterKind::highpass
                                     : EVFilterKind::bandpass;
        return ParseRamp(value, layer.cutoff) && layer.cutoff.from > 0.0 && layer.cutoff.to > 0.0;
    }
    if (key == "fm") {
        // "fm=2:5>1" gives a ratio of 2 and an index falling from 5 to 1. The index may be zero,
        // unlike a frequency, because ParseLayer makes its ramp linear.
        const auto parts = SplitColons(value);
        return parts.size() == 2 && VParseDouble(parts[0], layer.fm_ratio) &&
               layer.fm_ratio > 0.0 && ParseRamp(parts[1], layer.fm_index);
    }
    if (key == "vib" || key == "trem") {
        const auto parts = SplitColons(value);
        if (parts.size() < 2 || parts.size() > 3) {
            return false;
        }
        double rate = 0.0, depth = 0.0;
        if (!VParseDouble(parts[0], rate) || !VParseDouble(parts[1], depth) || rate <= 0.0) {
            return false;
        }
        if (key == "vib") {
            layer.vibrato_rate = rate;
            layer.vibrato_depth = depth;
            layer.vibrato_triangle = parts.size() == 3 && parts[2] == "tri";
            // A third part has to name the shape, "tri" or "sine", and leaving it out means sine.
            // Tremolo has no shape, so it takes exactly two parts.
            return parts.size() == 2 || parts[2] == "tri" || parts[2] == "sine";
        }
        layer.tremolo_rate = rate;
        // A depth outside 0 to 1 is pulled into range here, not rejected as most other bad values
        // are.
        layer.tremolo_depth = std::clamp(depth, 0.0, 1.0);
        return parts.size() == 2;
    }
    if (key == "curve") {
        // -1 marks an unknown word; it fails the test below and so never gets to the comparison in
        // ParseLayer.
        curve = value == "lin" ? 0 : value == "exp" ? 1 : -1;
        return curve >= 0;
    }
    if (key == "voices") {
        layer.voices = static_cast<int>(number);
        return is_number && number >= 1 && number <= 16 && number == std::floor(number);
    }
    if (key == "poles") {
        layer.poles = static_cast<int>(number);
        return is_number && (number == 2 || number == 4);
    }
    if (key == "sustain") {
        layer.env.sustain = number;
        return is_number && number >= 0.0 && number <= 1.0;
    }
    if (key == "gain") {
        layer.gain_db = number;
        // Just the upper side is limited; a layer may be as quiet as the text asks.
        return is_number && number <= 24.0;
    }
    if (key == "pan") {
        layer.pan = number;
        return is_number && number >= -1.0 && number <= 1.0;
    }
    if (key == "attack") {
        return positive(layer.env.attack);
    }
    // Holds pointers into this layer and into the caller's locals, so it has to be built anew for
    // each call and cannot be static like the wave table.
    const struct {
        const char* key;
        double* field;
    } positives[] = {{"start", &layer.start},
                     {"gate", &layer.gate},
                     {"hold", &layer.env.hold},
                     {"decay", &layer.env.decay},
                     {"release", &layer.env.release},
                     {"q", &layer.q},
                     {"pw", &layer.pulse_width},
                     {"detune", &layer.detune},
                     {"drive", &layer.drive},
                     {"density", &layer.density},
                     {"sweep", &sweep},
                     {"fsweep", &fsweep}};
    for (const auto& entry : positives) {
        if (key == entry.key) {
            return positive(*entry.field);
        }
    }
    return false;
}

} // namespace

// Applies the words from left to right, so a repeated key overrides the earlier one and `freq` and
// `ratio` replace each other. Ramp times are settled after the loop, which lets `sweep` stand
// before or after the `freq` it belongs to. Settings not named keep the values `layer` came in
// with.
bool ParseLayer(std::string_view words, SVLayer& layer, std::string& error) {
    const auto parts = SplitWords(words);
    if (parts.empty() || !ParseWave(parts[0], layer.wave)) {
        error = "a layer starts with a wave: sine, triangle, saw, square, noise, brown, crackle";
        return false;
    }
    // A negative time means "not given", since the parser accepts no negative number for either
    // key.
    double sweep = -1.0, fsweep = -1.0;
    int curve = 1;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto equals = parts[i].find('=');
        if (equals == std::string_view::npos ||
            !ParseLayerWord(parts[i].substr(0, equals), parts[i].substr(equals + 1), layer, sweep,
                            fsweep, curve)) {
            error = "bad layer setting \"" + std::string(parts[i]) + "\"";
            return false;
        }
    }
    if (sweep >= 0.0) {
        layer.freq.time = sweep;
        layer.fm_index.time = sweep;
    }
    // The filter follows the pitch sweep unless it has its own time: "freq=1800>300 lp=6000>900
    // sweep=0.1" moves both in 0.1 s, and adding fsweep=0.3 slows just the filter.
    layer.cutoff.time = fsweep >= 0.0 ? fsweep : layer.freq.time;
    layer.freq.exponential = curve == 1;
    // The `curve` word affects the pitch alone: the cutoff stays exponential, while the FM index
    // stays linear so that it can reach zero.
    layer.cutoff.exponential = true;
    layer.fm_index.exponential = false;
    return true;
}

namespace {

// Stores one "key = value" line in the patch. Numbers are parsed before the key is looked at, so
// an unknown key followed by text is reported as taking numbers, and "unknown setting" appears
// when the value is numeric or empty.
bool ParsePatchSetting(std::string_view key, std::string_view value, SVSoundPatch& patch,
                       std::string& error) {
    const auto words = SplitWords(value);
    std::vector<double> numbers;
    if (key != "layer") {
        for (std::string_view word : words) {
            double number = 0.0;
            if (!VParseDouble(word, number)) {
                error = "\"" + std::string(key) + "\" takes numbers";
                return false;
            }
            numbers.push_back(number);
        }
    }
    // Checks for exactly one number within the closed range and sets the message itself; an empty
    // value fails the count.
    auto one = [&](double low, double high) {
        if (numbers.size() != 1 || numbers[0] < low || numbers[0] > high) {
            error = "\"" + std::string(key) + "\" takes one number from " + std::to_string(low) +
                    " to " + std::to_string(high);
            return false;
        }
        return true;
    };
    if (key == "layer") {
        // Starts from the defaults, so nothing carries over from the layer line before.
        SVLayer layer;
        if (!ParseLayer(value, layer, error)) {
            return false;
        }
        patch.layers.push_back(layer);
        return true;
    }
    if (key == "rate") {
        if (!one(22050, 44100) || (numbers[0] != 22050 && numbers[0] != 44100)) {
            // Replaces the range message of `one`, which would suggest that rates between the two
            // are allowed.
            error = "rate is 22050 or 44100";
            return false;
        }
        patch.rate = static_cast<int>(numbers[0]);
        return true;
    }
    if (key == "length") {
        // The comma expression yields true whatever is assigned. Without it, a setting such as
        // "ceiling = 0" or "loop = 0" would evaluate to false and be taken for an error.
        return one(0.01, 30.0) && (patch.length = numbers[0], true);
    }
    if (key == "loop") {
        return one(0, 1) && (patch.loop = numbers[0] != 0.0, true);
    }
    if (key == "fade") {
        return one(0.001, 5.0) && (patch.fade = numbers[0], true);
    }
    if (key == "loudness") {
        return one(-40.0, 0.0) && (patch.loudness = numbers[0], true);
    }
    if (key == "ceiling") {
        return one(-20.0, 0.0) && (patch.ceiling = numbers[0], true);
    }
    if (key == "seed") {
        // The upper bound is the largest 32-bit value, so the cast cannot overflow.
        return one(0, 4294967295.0) && (patch.seed = static_cast<std::uint32_t>(numbers[0]), true);
    }
    if (key == "reverb" || key == "echo") {
        // Shared limits wide enough for both keys; the branches below narrow them by clamping.
        // "echo = 0.12 1.5 0.25" is therefore accepted, with its feedback lowered to 0.95.
        if (numbers.size() != 3 || numbers[0] < 0.0 || numbers[1] < 0.0 || numbers[1] > 2.0 ||
            numbers[2] < 0.0 || numbers[2] > 1.0) {
            error = "\"" + std::string(key) + "\" takes three numbers";
            return false;
        }
        if (key == "reverb") {
            patch.reverb_mix = numbers[0];
            patch.reverb_room = std::min(numbers[1], 1.0);
            patch.reverb_damping = numbers[2];
        } else {
            // The lower bound keeps the delay line from having no length, and a feedback below 1
            // makes each repeat quieter than the last.
            patch.echo_time = std::clamp(numbers[0], 0.001, 2.0);
            patch.echo_feedback = std::min(numbers[1], 0.95);
            patch.echo_mix = numbers[2];
        }
        return true;
    }
    error = "unknown setting \"" + std::string(key) + "\"";
    return false;
}

} // namespace

// Collects the sounds in a local list and appends them to `patches` at the very end, so any error
// leaves the caller's list untouched. A section header opens a new patch, and the lines after it
// go to the newest one. Names are compared within this text, not with sounds already in `patches`.
bool ParsePatches(std::string_view text, std::string_view source,
                  std::vector<SVSoundPatch>& patches, std::string& error) {
    std::vector<SVSoundPatch> parsed;
    SVLineWalker lines(text);
    std::string_view line;
    int line_number = 0;
    while (lines.next(line, line_number)) {
        // Captures by reference, so the message carries the number of the line being read.
        auto fail = [&](const std::string& message) {
            error = std::string(source) + ":" + std::to_string(line_number) + ": " + message;
            return false;
        };
        if (line.front() == '[') {
            if (line.size() < 3 || line.back() != ']') {
                return fail("a section is written [name.wav]");
            }
            SVSoundPatch patch;
            patch.name = std::string(TrimText(line.substr(1, line.size() - 2)));
            // Five characters means at least one before ".wav". Refusing slashes keeps the name a
            // plain file name that cannot lead into another folder.
            if (patch.name.size() < 5 || patch.name.substr(patch.name.size() - 4) != ".wav" ||
                patch.name.find_first_of("/\\ ") != std::string::npos) {
                return fail("a sound is named like \"laser.wav\"");
            }
            for (const SVSoundPatch& other : parsed) {
                if (other.name == patch.name) {
                    return fail("\"" + patch.name + "\" is defined twice");
                }
            }
            parsed.push_back(std::move(patch));
            continue;
        }
        // Splits at the first "=", so "layer = saw freq=440" has the key "layer" and keeps
        // "freq=440" in the value.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            return fail("expected \"key = value\"");
        }
        if (parsed.empty()) {
            return fail("settings come after a [name.wav] section");
        }
        std::string message;
        if (!ParsePatchSetting(TrimText(line.substr(0, equals)), TrimText(line.substr(equals + 1)),
                               parsed.back(), message)) {
            return fail(message);
        }
    }
    // A layer may stand anywhere in its section, so its absence shows only once the text has
    // ended; that is why this message has no line number.
    for (const SVSoundPatch& patch : parsed) {
        if (patch.layers.empty()) {
            error = std::string(source) + ": \"" + patch.name + "\" has no layer";
            return false;
        }
    }
    patches.insert(patches.end(), parsed.begin(), parsed.end());
    return true;
}

// Mixes the layers into one mono buffer, then runs echo, reverb, offset filter, loop or fade, and
// level in that order. The echo comes before the reverb so that its repeats are reverberated too.
// The generator is seeded first, so the result does not depend on the sounds rendered before.
std::vector<float> RenderPatch(const SVSoundPatch& patch) {
    VSrand(patch.seed);
    const double rate = patch.rate;
    // A loop renders extra material past its end for the crossfade, at most half the loop. With
    // length 2, fade 0.25 and rate 22050 the buffer has 49612 samples, and MakeLoop below gets
    // 44100 for the loop and 5512 for the fade.
    const double fade = patch.loop ? std::min(patch.fade, patch.length / 2.0) : 0.0;
    const double rendered = patch.length + fade;
    std::vector<float> samples(static_cast<std::size_t>(rendered * rate), 0.0f);
    for (const SVLayer& layer : patch.layers) {
        // There is no note here, so the base frequency is 0 and sounds should use `freq`, not
        // `ratio`. The default gate runs from the layer's start to the end of the buffer, and each
        // layer adds to what is already there.
        RenderLayer(layer, 0.0, rendered - layer.start, 1.0, rate, 0, samples, nullptr);
    }
    if (patch.echo_mix > 0.0) {
        CVDelay echo(rate, patch.echo_time, patch.echo_feedback);
        for (float& s : samples) {
            s = static_cast<float>(s + patch.echo_mix * echo.process(s));
        }
    }
    if (patch.reverb_mix > 0.0) {
        CVReverb reverb(rate, patch.reverb_room, patch.reverb_damping, 0);
        for (float& s : samples) {
            s = static_cast<float>(s + patch.reverb_mix * reverb.process(s));
        }
    }
    // Remove any offset (brown noise, asymmetric waves) with a gentle high-pass.
    CVBiquad dc;
    // Filtering has to come before the seam is made: the filter starts from rest, so running it
    // over a finished loop would alter the beginning differently from the end.
    dc.set(EVFilterKind::highpass, 25.0, 0.707, rate);
    for (float& s : samples) {
        s = static_cast<float>(dc.process(s));
    }
    if (patch.loop) {
        MakeLoop(samples, 1, static_cast<std::size_t>(patch.length * rate),
                 static_cast<std::size_t>(fade * rate));
    } else {
        // At 22050 Hz this is 11 samples in and 220 out, enough to avoid a click where a wave
        // would start or stop abruptly.
        FadeEnds(samples, 1, static_cast<std::size_t>(0.0005 * rate),
                 static_cast<std::size_t>(0.01 * rate));
    }
    // Comes last because the effects, the filter and the crossfade all change the level.
    Normalize(samples, rate, 1, patch.loudness, patch.ceiling);
    return samples;
}
