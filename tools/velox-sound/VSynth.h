// The sound generator's synthesis kit: oscillators, noise, envelopes, filters,
// delay and reverb, and the layer renderer that the sound effects and the music
// instruments share.
//
// Rules: everything is deterministic. Noise comes from the engine's 15-bit
// generator (Velox/VRandom.h), so the caller seeds it (VSrand) before each sound
// or track and renders in a fixed order; the same inputs give the same samples.
// Buffers are float, nominally in -1 .. 1; only the writers convert to 16 bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr double VSYNTH_PI = 3.14159265358979323846;

double DbToGain(double db);
double GainToDb(double gain);
// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double NoteFrequency(double note);

// A value that moves from `from` to `to` over `time` seconds, linearly or
// exponentially (exponential needs both ends above zero), then stays at `to`.
struct SVRamp {
    double from = 0.0;
    double to = 0.0;
    double time = 0.0; // 0: the ramp lasts as long as the layer's gate
    bool exponential = true;

    bool constant() const { return from == to; }
    double at(double t, double gate) const;
};

// Attack (linear rise), hold, decay towards the sustain level (time to fall by
// 60 dB), sustain while the gate is open, then release (time to fall by 60 dB
// from wherever the envelope was when the gate closed).
struct SVEnvelope {
    double attack = 0.002;
    double hold = 0.0;
    double decay = 0.0; // 0: no decay, the envelope stays at 1 until the gate closes
    double sustain = 0.0;
    double release = 0.01;

    double level(double t, double gate) const;
    // Seconds after the gate closes until the envelope is below -70 dB.
    double tail() const { return release * 70.0 / 60.0; }
};

enum class EVFilterKind { none, lowpass, highpass, bandpass };

// RBJ biquad, 12 dB per octave.
class CVBiquad {
public:
    void set(EVFilterKind kind, double cutoff, double q, double rate);
    double process(double x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
    double x1_ = 0.0, x2_ = 0.0, y1_ = 0.0, y2_ = 0.0;
};

enum class EVWave { sine, triangle, saw, square, noise, brown, crackle };

// One sound source of a sound effect or of a music instrument, with its pitch,
// envelope, filter and modulation. Frequencies are absolute (`freq`) or a ratio
// of the played note (`ratio`, music only).
struct SVLayer {
    EVWave wave = EVWave::sine;
    SVRamp freq{440.0, 440.0, 0.0, true};
    bool absolute = true; // false: `ratio` times the note's frequency
    double ratio = 1.0;
    double start = 0.0; // seconds after the sound or note begins
    double gate = -1.0; // gate length in seconds; < 0: the whole sound or note
    double gain_db = 0.0;
    double pan = 0.0; // -1 left .. 1 right (music only)
    SVEnvelope env;
    EVFilterKind filter = EVFilterKind::none;
    SVRamp cutoff{1000.0, 1000.0, 0.0, true};
    double q = 0.707;
    int poles = 2;         // 2 or 4 (two biquads in a row)
    double fm_ratio = 0.0; // 0: no frequency modulation
    SVRamp fm_index{0.0, 0.0, 0.0, false};
    double vibrato_rate = 0.0;  // Hz
    double vibrato_depth = 0.0; // semitones
    bool vibrato_triangle = false;
    double tremolo_rate = 0.0;  // Hz
    double tremolo_depth = 0.0; // 0 .. 1
    double pulse_width = 0.5;   // square wave duty cycle
    int voices = 1;             // unison voices, spread by `detune` cents
    double detune = 0.0;
    double drive = 0.0;     // tanh saturation amount, 0: none
    double density = 200.0; // crackle: clicks per second
};

// Renders one layer into `left` (and `right`, when given) starting at sample
// `offset`, for a note of `note_freq` Hz held for `gate` seconds (the layer's own
// gate wins when set), with the given velocity (linear gain). Samples past the
// buffers' end are dropped. Returns the number of samples the layer lasts.
std::size_t RenderLayer(const SVLayer& layer, double note_freq, double gate, double velocity,
                        double rate, std::size_t offset, std::vector<float>& left,
                        std::vector<float>* right);

// Seconds a layer sounds for a note held `gate` seconds, release tail included.
double LayerLength(const SVLayer& layer, double gate);

// Schroeder-Moorer reverb (parallel damped combs into series allpasses), one
// instance per channel; `spread` offsets the delay lengths for the right channel.
class CVReverb {
public:
    CVReverb(double rate, double room, double damping, int spread);
    double process(double x);

private:
    struct SComb {
        std::vector<float> line;
        std::size_t pos = 0;
        double store = 0.0;
    };
    struct SAllpass {
        std::vector<float> line;
        std::size_t pos = 0;
    };
    std::vector<SComb> combs_;
    std::vector<SAllpass> allpasses_;
    double feedback_;
    double damping_;
};

// Mono feedback delay ("echo").
class CVDelay {
public:
    CVDelay(double rate, double seconds, double feedback);
    double process(double x);

private:
    std::vector<float> line_;
    std::size_t pos_ = 0;
    double feedback_;
};

// Peak of |x| and the largest RMS over 50 ms windows (the "RMS Pk" of sox stats).
struct SVLevels {
    double peak = 0.0;
    double rms_peak = 0.0;
    double rms = 0.0;
};
SVLevels MeasureLevels(const std::vector<float>& samples, double rate, int channels);

// Scales the samples so that the largest 50 ms RMS reaches `loudness_db` and
// keeps every peak below `ceiling_db` with a soft-knee limiter.
void Normalize(std::vector<float>& samples, double rate, int channels, double loudness_db,
               double ceiling_db);

// Turns a rendering of `loop + fade` frames into a seamless loop of `loop`
// frames: the part past the loop end is faded into the beginning, so the step
// from the last frame to the first is one the sound made anyway.
void MakeLoop(std::vector<float>& samples, int channels, std::size_t loop_frames,
              std::size_t fade_frames);

// Short fades at both ends of a one-shot sound so that it starts and ends at 0.
void FadeEnds(std::vector<float>& samples, int channels, std::size_t fade_in, std::size_t fade_out);
