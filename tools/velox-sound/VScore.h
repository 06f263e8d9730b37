// Music scores: a small step sequencer with instruments made of synthesis
// layers, a reverb and a delay, rendering a whole track to stereo samples.
//
// Rules: a score is plain text (the format is described in VScore.cpp); parsing
// reports the file and line of the first error. Rendering is deterministic.
// A looping track is rendered as its steady state: the sound that rings past the
// loop end (releases, reverb, echoes) is folded back onto the beginning, so
// playing it over and over has no jump at the seam.
#pragma once

#include "VSynth.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct SVInstrument {
    std::string name;
    std::vector<SVLayer> layers;
    double volume_db = 0.0;
    double reverb_send = 0.0;
    double delay_send = 0.0;
    double gate = 1.0;   // fraction of the written length the note is held
    double jitter = 0.0; // random velocity variation, 0 .. 1
};

struct SVNoteEvent {
    int step = 0;   // from the pattern's start
    int length = 1; // steps
    int pitch = 60; // MIDI note number
    double velocity = 0.75;
};

struct SVPattern {
    std::string name;
    int bars = 1;
    std::map<std::string, std::vector<SVNoteEvent>> lines; // by instrument name
};

struct SVSongEntry {
    std::string pattern;
    int transpose = 0;
};

struct SVScore {
    double tempo = 120.0; // beats per minute
    int steps_per_beat = 4;
    int beats_per_bar = 4;
    bool loop = true;
    double reverb_room = 0.7, reverb_damping = 0.4, reverb_wet = 0.3;
    double delay_steps = 3.0, delay_feedback = 0.35;
    double loudness = -14.0;
    double ceiling = -1.0;
    double tail = 6.0; // seconds rendered past the end for releases and reverb
    std::uint32_t seed = 1;
    int kbps = 160;
    std::vector<SVInstrument> instruments;
    std::vector<SVPattern> patterns;
    std::vector<SVSongEntry> song;
};

bool ParseScore(std::string_view text, std::string_view source, SVScore& score, std::string& error);

// Length of the song in frames at `rate` (a loop's exact length).
std::size_t SongFrames(const SVScore& score, int rate);

// Renders the track to interleaved stereo at `rate`.
std::vector<float> RenderScore(const SVScore& score, int rate);
