// Shared main of the unit test programs: a quiet, deterministic environment with
// no sound card, display or browser needed.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <dlfcn.h>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
#ifdef __SANITIZE_ADDRESS__
    // Mesa's software driver keeps a few allocations until the process ends and
    // is unloaded when the last context goes; pinning it keeps its frames
    // named, so the leak checker's suppressions (tests/lsan.supp) can match them.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
#endif
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("VELOX_OPEN_URL", "0", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
