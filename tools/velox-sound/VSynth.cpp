/*
 * Turns layer descriptions into audio samples and finishes the result. RenderLayer mixes one layer
 * of one note into buffers its caller has already sized, sampling the ramps, envelope and filter
 * settings as it goes. CVReverb and CVDelay take one sample at a time and keep their history
 * between calls. The remaining functions work on whole interleaved buffers, with Normalize scaling
 * by what MeasureLevels finds. Noise and crackle draw from the shared VRand sequence, so the order
 * in which layers are rendered affects their exact samples.
 */
#include "VSynth.h"

#include "Velox/core/VRandom.h"

#include <algorithm>
#include <cmath>

double DbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

// Zero and negative gains have no logarithm, so they report -200 dB as silence.
double GainToDb(double gain) {
    return gain > 0.0 ? 20.0 * std::log10(gain) : -200.0;
}

double NoteFrequency(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

double SVRamp::at(double t, double gate) const {
    if (from == to) {
        return from;
    }
    // Without a time of its own, the ramp stretches over the whole gate.
    const double length = time > 0.0 ? time : gate;
    if (length <= 0.0 || t >= length) {
        return to;
    }
    const double x = std::max(0.0, t / length);
    // A geometric glide needs both ends above zero, otherwise the ramp is linear. From 200 to 800,
    // the halfway value is 400 here and 500 on the linear path.
    if (exponential && from > 0.0 && to > 0.0) {
        return from * std::pow(to / from, x);
    }
    return from + (to - from) * x;
}

namespace {

// Envelope while the gate is open.
double GatedLevel(const SVEnvelope& env, double t) {
    // With a zero attack this test fails at t = 0, which also keeps the division from seeing zero.
    if (t < env.attack) {
        return t / env.attack;
    }
    t -= env.attack;
    if (t < env.hold || env.decay <= 0.0) {
        return 1.0;
    }
    t -= env.hold;
    // Decay is the time for the distance to sustain to shrink by 60 dB: with sustain 0.5, the
    // level after one decay time is 0.5005.
    return env.sustain + (1.0 - env.sustain) * std::pow(10.0, -3.0 * t / env.decay);
}

// White noise in -1 .. 1 from the engine's 15-bit generator.
double White() {
    return VRand() / 16383.5 - 1.0;
}

// Polynomial band-limited step: removes most of the aliasing of the naive
// saw and square at their discontinuities.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Samples between refreshes of envelope, pitch and filter coefficients, which are too costly to
// recompute for each sample.
constexpr int kControlBlock = 16;

} // namespace

double SVEnvelope::level(double t, double gate) const {
    if (t < gate) {
        return GatedLevel(*this, t);
    }
    if (release <= 0.0) {
        return 0.0;
    }
    // The release starts from the level reached at the gate's end, so a note let go during its
    // attack doesn't jump. It falls 60 dB per release time.
    return GatedLevel(*this, gate) * std::pow(10.0, -3.0 * (t - gate) / release);
}

void CVBiquad::set(EVFilterKind kind, double cutoff, double q, double rate) {
    // Keeps the cutoff below half the sample rate, where the filter formulas stop making sense; at
    // 48000 Hz the limit is 21600 Hz.
    cutoff = std::clamp(cutoff, 10.0, rate * 0.45);
    const double w = 2.0 * VSYNTH_PI * cutoff / rate;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * std::max(q, 0.1));
    const double a0 = 1.0 + alpha;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    switch (kind) {
    case EVFilterKind::lowpass:
        b0 = (1.0 - cw) / 2.0;
        b1 = 1.0 - cw;
        b2 = b0;
        break;
    case EVFilterKind::highpass:
        b0 = (1.0 + cw) / 2.0;
        b1 = -(1.0 + cw);
        b2 = b0;
        break;
    case EVFilterKind::bandpass: // constant 0 dB peak gain
        b0 = alpha;
        b1 = 0.0;
        b2 = -alpha;
        break;
    // Pass-through coefficients are already normalized, so this case returns before the division
    // by a0.
    case EVFilterKind::none:
        b0_ = 1.0;
        b1_ = b2_ = a1_ = a2_ = 0.0;
        return;
    }
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = -2.0 * cw / a0;
    a2_ = (1.0 - alpha) / a0;
}

// Seconds from the note's start to the layer's end, including the layer's start delay. A layer
// gate of zero or more replaces the note's gate; a negative one means use the note's.
double LayerLength(const SVLayer& layer, double gate) {
    const double g = layer.gate >= 0.0 ? layer.gate : gate;
    return layer.start + g + layer.env.tail();
}

// Adds to the buffers instead of overwriting them, and stops at the end of left; right, when
// given, must be at least as long. The returned frame count starts at the layer's own first frame,
// not at offset.
std::size_t RenderLayer(const SVLayer& layer, double note_freq, double gate, double velocity,
                        double rate, std::size_t offset, std::vector<float>& left,
                        std::vector<float>* right) {
    const double g = layer.gate >= 0.0 ? layer.gate : gate;
    const auto length = static_cast<std::size_t>((g + layer.env.tail()) * rate);
    const std::size_t first = offset + static_cast<std::size_t>(layer.start * rate);
    const int voices = std::max(1, layer.voices);

    std::vector<double> phase(voices), mod_phase(voices, 0.0), detune(voices, 1.0);
    std::vector<double> crackle(voices, 0.0), brown(voices, 0.0);
    for (int v = 0; v < voices; ++v) {
        // Golden-ratio steps spread the starting phases (0, 0.618, 0.236, ...), so unison voices
        // don't begin in one aligned peak.
        phase[v] = voices > 1 ? std::fmod(v * 0.618034, 1.0) : 0.0;
        if (voices > 1) {
            // Spaces voices evenly from -detune to +detune cents: three voices at 10 give -10, 0
            // and +10. A single voice would divide by zero here, hence the check above.
            const double cents = layer.detune * (2.0 * v / (voices - 1) - 1.0);
            detune[v] = std::pow(2.0, cents / 1200.0);
        }
    }
    // Detuned voices add roughly in power, not amplitude, so four voices are each scaled by 0.5.
    const double voice_gain = 1.0 / std::sqrt(static_cast<double>(voices));
    const double gain = DbToGain(layer.gain_db) * velocity;
    // Panning only lowers the far side: pan 0.5 gives left 0.5 and right 1.0, and the centre
    // leaves both at full gain.
    const double pan_left = std::min(1.0, 1.0 - layer.pan);
    const double pan_right = std::min(1.0, 1.0 + layer.pan);
    // Undoes the tanh compression at full scale, so an input of 1 still comes out as 1 whatever
    // the drive.
    const double drive_norm = layer.drive > 0.0 ? 1.0 / std::tanh(1.0 + layer.drive) : 1.0;
    const double crackle_chance = layer.density / rate;
    // Each click decays by a factor of e in 1.5 ms at any sample rate.
    const double crackle_fall = std::exp(-1.0 / (0.0015 * rate));

    CVBiquad filters[2];
    const int stages = layer.filter == EVFilterKind::none ? 0 : (layer.poles >= 4 ? 2 : 1);
    double env_now = 0.0, env_next = 0.0, freq = 0.0;

    std::size_t i = 0;
    for (; i < length; ++i) {
        const std::size_t at = first + i;
        if (at >= left.size()) {
            break;
        }
        const double t = i / rate;
        if (i % kControlBlock == 0) {
            env_now = layer.env.level(t, g);
            // The level at the next block's start is the target of the interpolation, so
            // consecutive blocks join without steps.
            env_next = layer.env.level(t + kControlBlock / rate, g);
            // Stops early once the release is below -80 dB. The t > g test protects slow attacks
            // and silent stretches while the gate is still open.
            if (t > g && env_now < 1e-4 && env_next < 1e-4) {
                break;
            }
            // Absolute layers follow their own frequency ramp and ignore the note's pitch.
            freq = layer.absolute ? layer.freq.at(t, g) : note_freq * layer.ratio;
            if (layer.vibrato_rate > 0.0) {
                const double p = std::fmod(t * layer.vibrato_rate, 1.0);
                const double lfo = layer.vibrato_triangle ? 1.0 - 4.0 * std::fabs(p - 0.5)
                                                          : std::sin(2.0 * VSYNTH_PI * p);
                // Vibrato depth is in semitones, so 12 would swing a full octave each way.
                freq *= std::pow(2.0, layer.vibrato_depth * lfo / 12.0);
            }
            for (int s = 0; s < stages; ++s) {
                filters[s].set(layer.filter, layer.cutoff.at(t, g), layer.q, rate);
            }
        }
        const double blend = static_cast<double>(i % kControlBlock) / kControlBlock;
        double env = env_now + (env_next - env_now) * blend;
        if (layer.tremolo_rate > 0.0) {
            // Starts at full level and dips to 1 - depth: a depth of 0.4 moves between 1.0 and
            // 0.6.
            env *= 1.0 - layer.tremolo_depth * 0.5 *
                             (1.0 - std::cos(2.0 * VSYNTH_PI * layer.tremolo_rate * t));
        }
        const double index = layer.fm_ratio > 0.0 ? layer.fm_index.at(t, g) : 0.0;

        double sum = 0.0;
        for (int v = 0; v < voices; ++v) {
            const double f = freq * detune[v];
            // Capped at half a cycle so the two PolyBlep ranges around the wrap can't overlap.
            const double dt = std::min(f / rate, 0.5);
            double p = phase[v];
            if (layer.fm_ratio > 0.0) {
                // The index is in radians while phases are in cycles, hence the division. Only the
                // local copy p is modulated; the carrier's stored phase advances undisturbed.
                p += index * std::sin(2.0 * VSYNTH_PI * mod_phase[v]) / (2.0 * VSYNTH_PI);
                mod_phase[v] += f * layer.fm_ratio / rate;
                mod_phase[v] -= std::floor(mod_phase[v]);
                // Modulation can push p outside 0 .. 1, which the waveforms and PolyBlep below
                // rely on.
                p -= std::floor(p);
            }
            double x = 0.0;
            switch (layer.wave) {
            case EVWave::sine:
                x = std::sin(2.0 * VSYNTH_PI * p);
                break;
            case EVWave::triangle:
                x = 1.0 - 4.0 * std::fabs(p - 0.5);
                break;
            case EVWave::saw:
                x = 2.0 * p - 1.0 - PolyBlep(p, dt);
                break;
            case EVWave::square: {
                const double pw = std::clamp(layer.pulse_width, 0.05, 0.95);
                // Shifts the phase so the falling edge at p = pw lands on q = 0, letting the same
                // PolyBlep smooth it with the opposite sign.
                double q = p + 1.0 - pw;
                q -= std::floor(q);
                x = (p < pw ? 1.0 : -1.0) + PolyBlep(p, dt) - PolyBlep(q, dt);
                break;
            }
            case EVWave::noise:
                x = White();
                break;
            case EVWave::brown:
                // A leaky running sum of white noise: the division by 1.04 pulls it back, so it
                // stays within -1 .. 1 before scaling.
                brown[v] = (brown[v] + 0.04 * White()) / 1.04;
                x = brown[v] * 5.0;
                break;
            case EVWave::crackle:
                // Starts about density clicks per second in each voice; a new click replaces
                // whatever remains of the previous one.
                if (VRand() < crackle_chance * 32767.0) {
                    crackle[v] = (VRand() & 1 ? 1.0 : -1.0) * (0.4 + 0.6 * VRand() / 32767.0);
                }
                crackle[v] *= crackle_fall;
                x = crackle[v];
                break;
            }
            sum += x;
            phase[v] += f / rate;
            phase[v] -= std::floor(phase[v]);
        }
        double y = sum * voice_gain;
        if (layer.drive > 0.0) {
            y = std::tanh(y * (1.0 + layer.drive)) * drive_norm;
        }
        for (int s = 0; s < stages; ++s) {
            y = filters[s].process(y);
        }
        // The envelope comes after drive and filter, so a note's fading doesn't change the amount
        // of distortion.
        y *= env * gain;
        if (right != nullptr) {
            left[at] += static_cast<float>(y * pan_left);
            (*right)[at] += static_cast<float>(y * pan_right);
        } else {
            left[at] += static_cast<float>(y);
        }
    }
    return i;
}

// Feedback stays between 0.70 and 0.98, below 1 so the tail dies away. Spread lengthens the lines,
// so instances with different spreads produce different echoes.
CVReverb::CVReverb(double rate, double room, double damping, int spread)
    : feedback_(0.70 + 0.28 * std::clamp(room, 0.0, 1.0)), damping_(damping) {
    static const int comb_lengths[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int allpass_lengths[] = {556, 441, 341, 225};
    // The lengths are in samples at 44100 Hz; scaling keeps the echo times the same at other
    // rates.
    const double scale = rate / 44100.0;
    for (int length : comb_lengths) {
        SComb comb;
        comb.line.assign(static_cast<std::size_t>((length + spread) * scale), 0.0f);
        combs_.push_back(std::move(comb));
    }
    for (int length : allpass_lengths) {
        SAllpass allpass;
        allpass.line.assign(static_cast<std::size_t>((length + spread) * scale), 0.0f);
        allpasses_.push_back(std::move(allpass));
    }
}

// Returns only the wet signal. Eight parallel combs make the decaying echoes, and the allpasses in
// series smear them into a denser tail.
double CVReverb::process(double x) {
    double out = 0.0;
    const double in = x * 0.015;
    for (SComb& comb : combs_) {
        const double delayed = comb.line[comb.pos];
        // A one-pole lowpass inside the loop, so high frequencies fade faster with every pass.
        comb.store = delayed * (1.0 - damping_) + comb.store * damping_;
        comb.line[comb.pos] = static_cast<float>(in + comb.store * feedback_);
        comb.pos = comb.pos + 1 == comb.line.size() ? 0 : comb.pos + 1;
        out += delayed;
    }
    for (SAllpass& allpass : allpasses_) {
        const double delayed = allpass.line[allpass.pos];
        allpass.line[allpass.pos] = static_cast<float>(out + delayed * 0.5);
        allpass.pos = allpass.pos + 1 == allpass.line.size() ? 0 : allpass.pos + 1;
        out = delayed - out;
    }
    return out;
}

CVDelay::CVDelay(double rate, double seconds, double feedback)
    : line_(std::max<std::size_t>(1, static_cast<std::size_t>(seconds * rate)), 0.0f),
      feedback_(feedback) {}

// Returns only the echoes, without the dry input. With feedback 0.35 an impulse comes back at 1,
// 0.35, 0.1225 and so on.
double CVDelay::process(double x) {
    const double delayed = line_[pos_];
    line_[pos_] = static_cast<float>(x + delayed * feedback_);
    pos_ = pos_ + 1 == line_.size() ? 0 : pos_ + 1;
    return delayed;
}

SVLevels MeasureLevels(const std::vector<float>& samples, double rate, int channels) {
    SVLevels levels;
    // 50 ms across all channels together: 4800 samples for stereo at 48000 Hz.
    const std::size_t window = std::max<std::size_t>(1, static_cast<std::size_t>(0.05 * rate)) *
                               static_cast<std::size_t>(channels);
    double total = 0.0, running = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double x = samples[i];
        levels.peak = std::max(levels.peak, std::fabs(x));
        total += x * x;
        running += x * x;
        if (i >= window) {
            running -= static_cast<double>(samples[i - window]) * samples[i - window];
        }
        // Waits for a full window, so a loud first sample can't count as a peak by itself. Shorter
        // input is measured once, as a whole.
        if (i + 1 >= std::min(window, samples.size())) {
            const double n = static_cast<double>(std::min(window, i + 1));
            // Repeated adding and subtracting can leave a tiny negative sum, which the square root
            // must not see.
            levels.rms_peak = std::max(levels.rms_peak, std::sqrt(std::max(0.0, running) / n));
        }
    }
    if (!samples.empty()) {
        levels.rms = std::sqrt(total / samples.size());
    }
    return levels;
}

// Brings the loudest 50 ms window to loudness_db, then bends peaks under the ceiling. Silent input
// is left unchanged, as it has no level to divide by.
void Normalize(std::vector<float>& samples, double rate, int channels, double loudness_db,
               double ceiling_db) {
    const SVLevels levels = MeasureLevels(samples, rate, channels);
    if (levels.rms_peak <= 0.0) {
        return;
    }
    const double gain = DbToGain(loudness_db) / levels.rms_peak;
    const double ceiling = DbToGain(ceiling_db);
    const double knee = ceiling * 0.75;
    for (float& s : samples) {
        double x = s * gain;
        const double a = std::fabs(x);
        if (a > knee) {
            // The curve meets the straight part with the same slope and approaches the ceiling
            // without passing it. With a ceiling of 1.0, a sample at 1.0 becomes about 0.94.
            const double limited =
                knee + (ceiling - knee) * std::tanh((a - knee) / (ceiling - knee));
            x = x < 0.0 ? -limited : limited;
        }
        s = static_cast<float>(x);
    }
}

void MakeLoop(std::vector<float>& samples, int channels, std::size_t loop_frames,
              std::size_t fade_frames) {
    const auto ch = static_cast<std::size_t>(channels);
    // The fade can only use frames past the loop end: 1000 frames with a loop of 900 allow 100.
    // The inner min prevents unsigned underflow when the input is shorter than the loop.
    fade_frames =
        std::min(fade_frames, samples.size() / ch - std::min(samples.size() / ch, loop_frames));
    for (std::size_t i = 0; i < fade_frames; ++i) {
        const double w = (i + 0.5) / fade_frames * VSYNTH_PI / 2.0;
        for (std::size_t c = 0; c < ch; ++c) {
            const double head = samples[i * ch + c];
            const double tail = samples[(loop_frames + i) * ch + c];
            // The first frame is almost entirely the one that followed the loop end, so the jump
            // back continues the sound. Sine and cosine keep the combined power steady.
            samples[i * ch + c] = static_cast<float>(head * std::sin(w) + tail * std::cos(w));
        }
    }
    samples.resize(std::min(samples.size(), loop_frames * ch));
}

void FadeEnds(std::vector<float>& samples, int channels, std::size_t fade_in,
              std::size_t fade_out) {
    const auto ch = static_cast<std::size_t>(channels);
    const std::size_t frames = samples.size() / ch;
    // Input shorter than the fade gets only the first part of the ramp, because the divisor stays
    // the full fade length. A zero fade skips the loop and its division.
    for (std::size_t i = 0; i < std::min(fade_in, frames); ++i) {
        for (std::size_t c = 0; c < ch; ++c) {
            samples[i * ch + c] *= static_cast<float>(i) / fade_in;
        }
    }
    // Runs backwards from the last frame, which becomes silent; a fade of 4 gives 0, 0.25, 0.5,
    // 0.75 going inward.
    for (std::size_t i = 0; i < std::min(fade_out, frames); ++i) {
        const std::size_t frame = frames - 1 - i;
        for (std::size_t c = 0; c < ch; ++c) {
            samples[frame * ch + c] *= static_cast<float>(i) / fade_out;
        }
    }
}
