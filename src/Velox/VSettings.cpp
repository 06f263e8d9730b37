/*
 * Defines the one settings object that the audio code reads directly.
 */
#include "Velox/VSettings.h"

CVSettings g_settings;
