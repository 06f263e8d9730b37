// Score files (data/music/*.score), plain text, "//" starts a comment:
//
//   tempo = 132                 beats per minute
//   beat = 4                    steps per beat
//   bar = 4                     beats per bar
//   loop = 1                    1: the track loops seamlessly, 0: plays once
//   reverb = 0.8 0.4 0.3        room size, damping, wet level
//   delay = 3 0.35              echo time in steps, feedback
//   loudness = -14              dBFS of the loudest 50 ms (RMS)
//   ceiling = -1                dBFS no sample goes above
//   tail = 6                    seconds rendered after the last step
//   seed = 5                    noise seed
//   kbps = 160                  MP3 bit rate
//
//   [instrument bass]           an instrument: layers as in the sound patches
//   layer = saw ratio=1 attack=0.005 decay=0.4 sustain=0.5 lp=900
//   volume = -6                 dB
//   reverb = 0.2                send to the reverb, 0 .. 1
//   delay = 0.1                 send to the echo, 0 .. 1
//   gate = 0.9                  share of each note's length it is held
//   jitter = 0.1                random velocity variation
//
//   [pattern verse 4]           a pattern of 4 bars
//   bass = D2:4 . D2 F2:2 .:8   one line per instrument, one token per event
//
//   [song]
//   play = intro verse verse+5  patterns in order, optionally transposed
//
// Tokens: "." a rest of one step; a note "C4", "F#3", "Bb2"; a chord, a note
// with a quality right after its one-digit octave: M, m, 7, m7, M7, sus2, sus4,
// 5, m9, add9, madd9, dim, 6, m6 ("D3m", "F3M", "E37" is E3 seventh, "G25" a
// power chord on G2); "x" a hit (note C4), "X" an accented hit. A token may end
// with "!" (accent) or "?" (soft), then ":N" for a length of N steps (default
// 1). "|" is a bar line for the reader and is ignored; "{ ... }*N" plays the
// tokens between the braces N times. A line may not run past the pattern's end.
#include "VScore.h"

#include "VPatch.h"

#include "Velox/core/VNumber.h"
#include "Velox/core/VRandom.h"

#include <algorithm>
#include <cmath>

namespace {

// Compares the whole suffix, so "m7" is not taken for "m" and the order of the table is free.
// Intervals are semitones above the root, and on an unknown name `intervals` stays as it was.
bool ParseChordQuality(std::string_view quality, std::vector<int>& intervals) {
    static const struct {
        const char* name;
        std::vector<int> intervals;
    } qualities[] = {{"M", {0, 4, 7}},        {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},
                     {"m7", {0, 3, 7, 10}},   {"M7", {0, 4, 7, 11}},    {"sus2", {0, 2, 7}},
                     {"sus4", {0, 5, 7}},     {"5", {0, 7, 12}},        {"m9", {0, 3, 7, 10, 14}},
                     {"add9", {0, 4, 7, 14}}, {"madd9", {0, 3, 7, 14}}, {"dim", {0, 3, 6}},
                     {"6", {0, 4, 7, 9}},     {"m6", {0, 3, 7, 9}}};
    for (const auto& entry : qualities) {
        if (quality == entry.name) {
            intervals = entry.intervals;
            return true;
        }
    }
    return false;
}

// Parses one token into events appended at `step`; returns its length in steps.
bool ParseToken(std::string_view token, int step, std::vector<SVNoteEvent>& events, int& length,
                std::string& error) {
    // Suffixes are peeled from the right: first the length, then the accent, then the name.
    // "F#3m7!:2" gives 2 steps, velocity 1.0 and the pitches 54, 57, 61 and 64.
    length = 1;
    const auto colon = token.find(':');
    if (colon != std::string_view::npos) {
        double n = 0.0;
        if (!VParseDouble(token.substr(colon + 1), n) || n < 1 || n > 4096 || n != std::floor(n)) {
            error = "bad length in \"" + std::string(token) + "\"";
            return false;
        }
        length = static_cast<int>(n);
        token = token.substr(0, colon);
    }
    double velocity = 0.75;
    if (!token.empty() && (token.back() == '!' || token.back() == '?')) {
        velocity = token.back() == '!' ? 1.0 : 0.45;
        token.remove_suffix(1);
    }
    // A rest adds no event, but its length is still reported, so ".:8" moves the line on by 8
    // steps.
    if (token == ".") {
        return true;
    }
    if (token == "x" || token == "X") {
        // "X" is at full velocity whatever follows it, while "x" takes its velocity from the
        // suffix.
        events.push_back({step, length, 60, token == "X" ? 1.0 : velocity});
        return true;
    }
    // Semitones above C, indexed from A. The octave number changes at C, so A and B have the
    // highest values: A4 is 9 + 60 = 69 and C4 is 60.
    static const int letters[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    // Two characters are the minimum, a letter and an octave, which also makes reading token[1]
    // below valid. An empty token, as in ":4", ends here as well.
    if (token.size() < 2 || token[0] < 'A' || token[0] > 'G') {
        error = "bad note \"" + std::string(token) + "\"";
        return false;
    }
    int pitch = letters[token[0] - 'A'];
    std::size_t i = 1;
    if (token[i] == '#' || token[i] == 'b') {
        // The accidental is applied before the octave and may cross its border: "Cb4" becomes 59,
        // the same pitch as B3.
        pitch += token[i] == '#' ? 1 : -1;
        ++i;
    }
    // The octave is a single digit so that the rest can be a chord: "E37" is octave 3 with the
    // quality "7", giving 52, 56, 59 and 62.
    if (i >= token.size() || token[i] < '0' || token[i] > '8') {
        error = "note \"" + std::string(token) + "\" needs an octave 0..8";
        return false;
    }
    pitch += 12 * (token[i] - '0' + 1);
    ++i;
    // A note without a quality is a chord of one, so both cases share the loop below.
    std::vector<int> intervals{0};
    if (i < token.size() && !ParseChordQuality(token.substr(i), intervals)) {
        error = "unknown chord \"" + std::string(token) + "\"";
        return false;
    }
    for (int interval : intervals) {
        // The notes of a chord become separate events with the same step and length; the caller
        // moves the step on once for the whole token.
        events.push_back({step, length, pitch + interval, velocity});
    }
    return true;
}

// Expands "{ ... }*N" groups (nested groups allowed) and drops bar lines.
bool ExpandTokens(const std::vector<std::string_view>& words, std::size_t& i,
                  std::vector<std::string_view>& out, int depth, std::string& error) {
    // `i` is shared with the recursive calls: a nested call consumes its group including the
    // closing word, and this level goes on behind it. "{ C4 { D4 . }*2 }*3" becomes five tokens
    // three times over, 15 in all. Braces have to stand as separate words, since just a whole "{"
    // or a word starting with "}*" is recognised.
    while (i < words.size()) {
        const std::string_view word = words[i++];
        if (word == "|") {
            continue;
        }
        if (word == "{") {
            std::vector<std::string_view> group;
            // When the depth limit stops the call, nothing has set a message yet, which the test
            // for an empty `error` detects. This needs `error` to be empty on entry, and
            // ParseScore passes a fresh string for each line.
            if (depth > 8 || !ExpandTokens(words, i, group, depth + 1, error)) {
                if (error.empty()) {
                    error = "groups are nested too deeply";
                }
                return false;
            }
            // ExpandTokens stopped after the closing "}*N".
            double count = 0.0;
            // A nested call succeeds just by meeting "}*", so this word has at least two
            // characters and substr(2) is valid.
            const std::string_view close = words[i - 1];
            // The size is checked before anything is copied. Nested counts multiply, and three
            // levels of 256 would already ask for more than 16 million tokens.
            if (!VParseDouble(close.substr(2), count) || count < 1 || count > 256 ||
                count != std::floor(count) || out.size() + group.size() * count > 65536) {
                error = "a group ends with \"}*N\", N from 1 to 256";
                return false;
            }
            for (int n = 0; n < static_cast<int>(count); ++n) {
                out.insert(out.end(), group.begin(), group.end());
            }
            continue;
        }
        if (word.substr(0, 2) == "}*") {
            // Depth 0 is the line itself, where no group is open.
            if (depth == 0) {
                error = "\"}\" without \"{\"";
                return false;
            }
            return true;
        }
        out.push_back(word);
    }
    // The words ran out inside a group, so its repeat count never came.
    if (depth > 0) {
        error = "\"{\" without \"}*N\"";
        return false;
    }
    return true;
}

// Fills one field of the instrument whose section is open. `layer` is handled before the number
// check because its value is a list of words, and it goes through the same ParseLayer as the sound
// patches.
bool ParseInstrumentSetting(std::string_view key, std::string_view value, SVInstrument& instrument,
                            std::string& error) {
    if (key == "layer") {
        SVLayer layer;
        if (!ParseLayer(value, layer, error)) {
            return false;
        }
        instrument.layers.push_back(layer);
        return true;
    }
    double number = 0.0;
    if (!VParseDouble(value, number)) {
        error = "\"" + std::string(key) + "\" takes a number";
        return false;
    }
    // Points into this instrument, so the table is rebuilt for each call. The limits are
    // inclusive, and a gate above 1 holds a note into the steps that follow it.
    const struct {
        const char* key;
        double* field;
        double low, high;
    } settings[] = {{"volume", &instrument.volume_db, -60.0, 12.0},
                    {"reverb", &instrument.reverb_send, 0.0, 1.0},
                    {"delay", &instrument.delay_send, 0.0, 1.0},
                    {"gate", &instrument.gate, 0.05, 4.0},
                    {"jitter", &instrument.jitter, 0.0, 1.0}};
    for (const auto& entry : settings) {
        if (key == entry.key) {
            if (number < entry.low || number > entry.high) {
                error = "\"" + std::string(key) + "\" is out of range";
                return false;
            }
            *entry.field = number;
            return true;
        }
    }
    error = "unknown instrument setting \"" + std::string(key) + "\"";
    return false;
}

// Handles the settings above the first section. ParseScore never returns to that section, so
// `beat` and `bar` are final by the time a pattern is measured with them.
bool ParseScoreSetting(std::string_view key, std::string_view value, SVScore& score,
                       std::string& error) {
    std::vector<double> numbers;
    for (std::string_view word : SplitWords(value)) {
        double number = 0.0;
        if (!VParseDouble(word, number)) {
            error = "\"" + std::string(key) + "\" takes numbers";
            return false;
        }
        numbers.push_back(number);
    }
    // Applies one range to all values and checks the count first, which makes the indexing after
    // it valid.
    auto expect = [&](std::size_t count, double low, double high) {
        if (numbers.size() != count) {
            error = "\"" + std::string(key) + "\" takes " + std::to_string(count) + " number(s)";
            return false;
        }
        for (double n : numbers) {
            if (n < low || n > high) {
                error = "\"" + std::string(key) + "\" is out of range";
                return false;
            }
        }
        return true;
    };
    if (key == "tempo") {
        // The trailing true reports success even when the stored value is zero, as in "tail = 0"
        // or "loop = 0".
        return expect(1, 20, 300) && (score.tempo = numbers[0], true);
    }
    if (key == "beat") {
        return expect(1, 1, 16) && (score.steps_per_beat = static_cast<int>(numbers[0]), true);
    }
    if (key == "bar") {
        return expect(1, 1, 16) && (score.beats_per_bar = static_cast<int>(numbers[0]), true);
    }
    if (key == "loop") {
        return expect(1, 0, 1) && (score.loop = numbers[0] != 0.0, true);
    }
    if (key == "reverb") {
        if (!expect(3, 0, 1)) {
            return false;
        }
        score.reverb_room = numbers[0];
        score.reverb_damping = numbers[1];
        score.reverb_wet = numbers[2];
        return true;
    }
    if (key == "delay") {
        // The shared range covers both numbers loosely, and the extra tests narrow each one. They
        // run only after `expect` has confirmed that there are two numbers. The lower limit on the
        // time keeps the echo from having no delay.
        if (!expect(2, 0, 64) || numbers[1] > 0.95 || numbers[0] < 0.25) {
            error = "delay is a time of 0.25 .. 64 steps and a feedback below 0.95";
            return false;
        }
        score.delay_steps = numbers[0];
        score.delay_feedback = numbers[1];
        return true;
    }
    if (key == "loudness") {
        return expect(1, -40, 0) && (score.loudness = numbers[0], true);
    }
    if (key == "ceiling") {
        return expect(1, -20, 0) && (score.ceiling = numbers[0], true);
    }
    if (key == "tail") {
        return expect(1, 0, 30) && (score.tail = numbers[0], true);
    }
    if (key == "seed") {
        // The upper bound is the largest 32-bit value, so the cast fits.
        return expect(1, 0, 4294967295.0) &&
               (score.seed = static_cast<std::uint32_t>(numbers[0]), true);
    }
    if (key == "kbps") {
        return expect(1, 32, 320) && (score.kbps = static_cast<int>(numbers[0]), true);
    }
    error = "unknown setting \"" + std::string(key) + "\"";
    return false;
}

} // namespace

// Reads the text once from top to bottom, so names have to be defined before they are used:
// instruments before the patterns that give them a line, patterns before the song that plays them.
// Results go straight into `score`, which is left partly filled when parsing fails. Several [song]
// sections or `play` lines simply extend the song.
bool ParseScore(std::string_view text, std::string_view source, SVScore& score,
                std::string& error) {
    enum class ESection { top, instrument, pattern, song } section = ESection::top;
    SVLineWalker lines(text);
    std::string_view line;
    int line_number = 0;
    while (lines.next(line, line_number)) {
        auto fail = [&](const std::string& message) {
            error = std::string(source) + ":" + std::to_string(line_number) + ": " + message;
            return false;
        };
        if (line.front() == '[') {
            // This also catches a lone "[", so the line has two characters or more when the
            // brackets are cut off below.
            if (line.back() != ']') {
                return fail(
                    "a section is written [instrument NAME], [pattern NAME BARS] or [song]");
            }
            const auto words = SplitWords(line.substr(1, line.size() - 2));
            if (words.size() == 2 && words[0] == "instrument") {
                for (const SVInstrument& other : score.instruments) {
                    if (other.name == words[1]) {
                        return fail("instrument \"" + other.name + "\" is defined twice");
                    }
                }
                score.instruments.push_back({});
                score.instruments.back().name = std::string(words[1]);
                // The section changes only after an instrument or pattern has been appended, so
                // back() below refers to an existing entry.
                section = ESection::instrument;
            } else if (words.size() == 3 && words[0] == "pattern") {
                double bars = 0.0;
                if (!VParseDouble(words[2], bars) || bars < 1 || bars > 64 ||
                    bars != std::floor(bars)) {
                    return fail("a pattern has 1 .. 64 bars");
                }
                for (const SVPattern& other : score.patterns) {
                    if (other.name == words[1]) {
                        return fail("pattern \"" + other.name + "\" is defined twice");
                    }
                }
                score.patterns.push_back({std::string(words[1]), static_cast<int>(bars), {}});
                section = ESection::pattern;
            } else if (words.size() == 1 && words[0] == "song") {
                section = ESection::song;
            } else {
                return fail("unknown section");
            }
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            return fail("expected \"key = value\"");
        }
        // Splits at the first "=", so the "=" signs inside a layer's words stay in the value.
        const std::string_view key = TrimText(line.substr(0, equals));
        const std::string_view value = TrimText(line.substr(equals + 1));
        std::string message;
        switch (section) {
        case ESection::top:
            if (!ParseScoreSetting(key, value, score, message)) {
                return fail(message);
            }
            break;
        case ESection::instrument:
            if (!ParseInstrumentSetting(key, value, score.instruments.back(), message)) {
                return fail(message);
            }
            break;
        case ESection::pattern: {
            SVPattern& pattern = score.patterns.back();
            const bool known = std::any_of(score.instruments.begin(), score.instruments.end(),
                                           [&](const SVInstrument& i) { return i.name == key; });
            if (!known) {
                return fail("unknown instrument \"" + std::string(key) + "\"");
            }
            // Creates the entry on first use. Events found in it mean that the instrument already
            // had a line in this pattern.
            auto& events = pattern.lines[std::string(key)];
            if (!events.empty()) {
                return fail("instrument \"" + std::string(key) + "\" has two lines");
            }
            // Four bars of four beats with four steps each make 64 steps. A line may be shorter,
            // and the remainder is then silent.
            const int steps = pattern.bars * score.beats_per_bar * score.steps_per_beat;
            int step = 0;
            std::vector<std::string_view> tokens;
            std::size_t index = 0;
            // The list from SplitWords is gone after this call, but the tokens stay valid because
            // they are views into `text`.
            if (!ExpandTokens(SplitWords(value), index, tokens, 0, message)) {
                return fail(message);
            }
            for (std::string_view token : tokens) {
                int length = 1;
                if (!ParseToken(token, step, events, length, message)) {
                    return fail(message);
                }
                // Rests and notes both move the line on. Checking after each token also stops a
                // note whose length would reach into the next pattern.
                step += length;
                if (step > steps) {
                    return fail("the line runs past the pattern's " + std::to_string(steps) +
                                " steps");
                }
            }
            break;
        }
        case ESection::song:
            if (key != "play") {
                return fail("the song section has \"play = ...\" lines");
            }
            for (std::string_view word : SplitWords(value)) {
                SVSongEntry entry;
                // Everything from the first sign on is the transposition, so "verse-12" plays
                // `verse` an octave lower. A pattern that is to be played therefore needs a name
                // without "+" or "-".
                const auto sign = word.find_first_of("+-");
                double transpose = 0.0;
                if (sign != std::string_view::npos &&
                    (!VParseDouble(word.substr(sign), transpose) || std::fabs(transpose) > 24)) {
                    return fail("bad transposition in \"" + std::string(word) + "\"");
                }
                // Without a sign the length is npos, and substr takes the whole word.
                entry.pattern = std::string(word.substr(0, sign));
                entry.transpose = static_cast<int>(transpose);
                // Checked while the line number is known; FindPattern later relies on each song
                // entry naming an existing pattern.
                const bool exists =
                    std::any_of(score.patterns.begin(), score.patterns.end(),
                                [&](const SVPattern& p) { return p.name == entry.pattern; });
                if (!exists) {
                    return fail("unknown pattern \"" + entry.pattern + "\"");
                }
                score.song.push_back(entry);
            }
            break;
        }
    }
    if (score.song.empty()) {
        error = std::string(source) + ": the score has no [song] with patterns to play";
        return false;
    }
    return true;
}

namespace {

// Dereferences the search result directly, so the name must exist, which ParseScore ensures for
// each song entry. The reference lasts as long as `score.patterns` is not changed.
const SVPattern& FindPattern(const SVScore& score, const std::string& name) {
    return *std::find_if(score.patterns.begin(), score.patterns.end(),
                         [&](const SVPattern& p) { return p.name == name; });
}

// At tempo 120 with 4 steps per beat a step lasts 60 / 480 = 0.125 s.
double StepSeconds(const SVScore& score) {
    return 60.0 / (score.tempo * score.steps_per_beat);
}

} // namespace

// Gives the length without the tail. Whole steps are added up and rounded once at the end, so no
// rounding error builds up along the song: two patterns of 64 steps at 0.125 s are 16 s, or 705600
// frames at 44100 Hz.
std::size_t SongFrames(const SVScore& score, int rate) {
    long steps = 0;
    for (const SVSongEntry& entry : score.song) {
        steps +=
            FindPattern(score, entry.pattern).bars * score.beats_per_bar * score.steps_per_beat;
    }
    return static_cast<std::size_t>(std::llround(steps * StepSeconds(score) * rate));
}

// Renders each note into scratch buffers, mixes it into the dry channels and the two effect buses,
// then runs the effects over the whole song at once. The result is interleaved stereo, as WriteMp3
// expects, cut to the song's length for a loop and including the tail otherwise.
std::vector<float> RenderScore(const SVScore& score, int rate) {
    // One seed serves the whole score, so the order of the loops below decides which note gets
    // which random values. Reordering instruments changes the jitter even when the notes stay the
    // same.
    VSrand(score.seed);
    const std::size_t song_frames = SongFrames(score, rate);
    const std::size_t frames = song_frames + static_cast<std::size_t>(score.tail * rate);
    std::vector<float> left(frames, 0.0f), right(frames, 0.0f);
    // The buses are mono and as long as the dry channels, so echo and reverb can ring on into the
    // tail.
    std::vector<float> reverb_bus(frames, 0.0f), delay_bus(frames, 0.0f);
    const double step_seconds = StepSeconds(score);

    std::vector<float> note_left, note_right;
    for (const SVInstrument& instrument : score.instruments) {
        const double volume = DbToGain(instrument.volume_db);
        // Each instrument walks the song from its start, so the position begins at zero again.
        long pattern_step = 0;
        for (const SVSongEntry& entry : score.song) {
            const SVPattern& pattern = FindPattern(score, entry.pattern);
            const auto line = pattern.lines.find(instrument.name);
            if (line != pattern.lines.end()) {
                for (const SVNoteEvent& event : line->second) {
                    // With steps of 0.125 s, step 6 of a second pattern after one of 64 steps
                    // starts at 70 * 0.125 = 8.75 s. The gate of a two-step note at a share of 0.9
                    // is 0.225 s.
                    const double start = (pattern_step + event.step) * step_seconds;
                    const double gate = event.length * step_seconds * instrument.gate;
                    const double freq = NoteFrequency(event.pitch + entry.transpose);
                    double velocity = event.velocity;
                    if (instrument.jitter > 0.0) {
                        // Turns a draw from 0 to 1 into a factor around 1: a jitter of 0.1 moves a
                        // velocity of 0.75 to between 0.675 and 0.825. Instruments without jitter
                        // make no draw here.
                        velocity *= 1.0 + instrument.jitter * (VRandUnit() * 2.0 - 1.0);
                    }
                    // The longest layer sets the size of the buffer, so a short layer does not cut
                    // off a longer one.
                    double length = 0.0;
                    for (const SVLayer& layer : instrument.layers) {
                        length = std::max(length, LayerLength(layer, gate));
                    }
                    const auto first = static_cast<std::size_t>(std::llround(start * rate));
                    // The inner min keeps the unsigned subtraction from wrapping when a note
                    // starts at or past the end; the count is then 0. Whatever rings beyond the
                    // tail is dropped.
                    const std::size_t count = std::min(static_cast<std::size_t>(length * rate) + 1,
                                                       frames - std::min(frames, first));
                    // Clears what the last note left behind. This is needed because RenderLayer
                    // adds to the buffer, which is also how the layers of one note are mixed.
                    note_left.assign(count, 0.0f);
                    note_right.assign(count, 0.0f);
                    for (const SVLayer& layer : instrument.layers) {
                        RenderLayer(layer, freq, gate, velocity, rate, 0, note_left, &note_right);
                    }
                    for (std::size_t i = 0; i < count; ++i) {
                        const float l = static_cast<float>(note_left[i] * volume);
                        const float r = static_cast<float>(note_right[i] * volume);
                        left[first + i] += l;
                        right[first + i] += r;
                        // The sends are taken after the volume, so turning an instrument down
                        // lowers its echo and reverb with it.
                        reverb_bus[first + i] +=
                            static_cast<float>((l + r) * instrument.reverb_send);
                        delay_bus[first + i] += static_cast<float>((l + r) * instrument.delay_send);
                    }
                }
            }
            // Outside the test for a line, so an instrument that is silent in one pattern still
            // enters at the right time in the next.
            pattern_step += pattern.bars * score.beats_per_bar * score.steps_per_beat;
        }
    }

    // Echo: a ping-pong of two delays, then everything through the reverb.
    CVDelay echo_left(rate, score.delay_steps * step_seconds, score.delay_feedback);
    // The right side repeats at twice the time of the left, which makes the echoes alternate. With
    // "delay = 3 0.35" at tempo 132 and 4 steps per beat, the left is at about 0.34 s and the
    // right at 0.68 s.
    CVDelay echo_right(rate, score.delay_steps * step_seconds * 2.0, score.delay_feedback);
    CVReverb reverb_left(rate, score.reverb_room, score.reverb_damping, 0);
    // Both reverbs receive the same input, so this differing last argument is all that sets the
    // two sides apart.
    CVReverb reverb_right(rate, score.reverb_room, score.reverb_damping, 23);
    // Each channel has its own filter because the state depends on the samples before; one shared
    // filter would mix left into right.
    CVBiquad dc_left, dc_right;
    dc_left.set(EVFilterKind::highpass, 20.0, 0.707, rate);
    dc_right.set(EVFilterKind::highpass, 20.0, 0.707, rate);
    std::vector<float> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        // Halved because the bus holds the sum of left and right. The result is kept in a variable
        // since process() moves the delay on and may run just once per frame.
        const double echo_l = echo_left.process(delay_bus[i] * 0.5);
        const double echo_r = echo_right.process(delay_bus[i] * 0.5);
        // Part of the echo also goes into the reverb, so the repeats do not sound drier than the
        // notes.
        const double wet_in = reverb_bus[i] + 0.3 * (echo_l + echo_r);
        const double l = left[i] + echo_l + score.reverb_wet * reverb_left.process(wet_in);
        const double r = right[i] + echo_r + score.reverb_wet * reverb_right.process(wet_in);
        out[i * 2] = static_cast<float>(dc_left.process(l));
        out[i * 2 + 1] = static_cast<float>(dc_right.process(r));
    }

    if (score.loop) {
        // Fold what rings past the end onto the beginning: the steady state of
        // the track played in a loop.
        for (std::size_t i = song_frames * 2, j = 0; i < out.size(); ++i, ++j) {
            // The modulo lets a tail longer than the song wrap around several times: 100 song
            // frames with a tail of 250 are covered two and a half times. An even offset keeps
            // left on left and right on right. A parsed song has at least one beat, 0.2 s at the
            // fastest tempo, so the divisor is not zero.
            out[j % (song_frames * 2)] += out[i];
        }
        out.resize(song_frames * 2);
    } else {
        // No fade at the start, so the first note keeps its attack; the last half second fades out
        // in case something is still ringing where the tail ends.
        FadeEnds(out, 2, 0, static_cast<std::size_t>(0.5 * rate));
    }
    // Measured after folding, since the added tail can raise the level at the start of a loop.
    Normalize(out, rate, 2, score.loudness, score.ceiling);
    return out;
}
