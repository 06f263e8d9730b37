// The settings record: every option of the configuration file plus the run-time
// values that several parts of the game share. One process-wide instance,
// g_settings, holds the defaults before the program starts.
//
// The file side (reading and writing the configuration file) lives in VConfig.
#pragma once

#include <cstdint>

struct CVSettings {
    // Stored in the configuration file, in the order it is written.
    int screen_width = 640;
    int screen_height = 480;
    bool full_screen = false;
    int bits_per_pixel = 16;
    int channels = 2;
    int frequency = 22050;
    int bit_rate = 8;
    float music_volume = 0.5f;
    float sound_volume = 0.5f;
    float motion_blur = 0.0f;
    int joystick = 1;
    bool bloom = false;
    bool fsaa = false;
    bool dxt5 = false;
    float mouse = 0.5f;
    bool tails = true;
    bool low_tex = false;
    bool no_ve = false;
    bool invert = true;
    bool sharpen = false;
    bool gibs = false;
    bool rocket = false;
    bool lens = false;
    bool smoke = false;
    bool sparks = false;
    bool radial = false;
    int quality = 0;
    bool simple_controls = true;
    int anisotropy = 1;
    bool god_mode = false;
    bool all_levels = false;

    // Derived by the reader: (width / 1024, height / 768) above 1024 pixels wide.
    float interface_scale_x = 1.0f;
    float interface_scale_y = 1.0f;

    // Run-time values, not in the file.
    int difficulty = 0; // 0 .. 3
    // The player's weapon values, written by the weapon system, read by enemies:
    float weapon_value1 = 0.0f;   // laser speed: 150 with bolts, 0 with beams or no laser
                                  // (the enemies' lead point)
    float weapon_value2 = 0.0f;   // rocket speed: 50 once a launcher is selected; 0 at level start
    float weapon_value3 = 200.0f; // the zoom value, read by enemies as their targeting range
    bool paused = false;          // the pause screen is up during a game
    bool game_active = false;     // the in-game display is up
    int level = 0;                // 0-based level being played
    std::int32_t carried_score = 0;
    int levels_open = 2;
    bool game_loaded = false;
    float mission_values[4] = {};
};

extern CVSettings g_settings;
