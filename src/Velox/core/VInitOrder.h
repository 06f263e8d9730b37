// Construction order of the engine's process-wide singletons.
//
// Each singleton is defined in its own module's library; VELOX_INIT_ORDER fixes
// the order in which they are constructed before the program entry runs (and so
// destroyed, in reverse, after it returns), whatever order the linker puts them in:
//   settings record, command bus, graphics device, sound engine, then the two
//   music players (which go before the sound engine they play on).
#pragma once

#define VELOX_INIT_ORDER(rank) __attribute__((init_priority(1000 + (rank))))

enum : int {
    kInitSettings = 1,
    kInitCommands = 2,
    kInitGraphics = 3,
    kInitAudio = 4,
    kInitMusic = 5,
};
