// The frame clock: the frame values every part of the engine and the game reads.
//
//   g_frame_time       seconds of the last frame (0 on the first frame after activation)
//   g_total_time       sum of all frame times since the application's init
//   g_time_scale       factor the controller applies to the frame time (0 freezes)
//   g_active           false while the window is deactivated or minimised
//   g_last_time_scale  copy of the time scale taken each active frame
//
// The application (sys/VApplication) writes them once per frame; everything else
// only reads them, except the screen flow and the bonuses, which set the time scale.
#pragma once

extern float g_frame_time;
extern float g_total_time;
extern float g_time_scale;
extern bool g_active;
extern float g_last_time_scale;
