// The engine's process-wide singletons, defined in one place so that they are
// constructed in this order before the program entry runs and destroyed in the
// reverse order after it returns: the settings record, the command bus, the
// graphics device, the sound engine, then the two music players (which go
// before the device they play on).
#include "Velox/audio/VAudio.h"
#include "Velox/audio/VMusic.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"

CVSettings g_settings;
CVCommandManager g_commands;
CVGraphics g_graphics;
CVAudio g_audio;
CVMusic g_menu_music;
CVMusic g_game_music;
