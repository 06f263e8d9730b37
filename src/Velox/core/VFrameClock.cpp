/*
 * Defines the shared clock values: no time passed, unscaled, active.
 */
#include "Velox/core/VFrameClock.h"

float g_frame_time = 0;
float g_total_time = 0;
float g_time_scale = 1.0f;
bool g_active = true;
float g_last_time_scale = 1.0f;
