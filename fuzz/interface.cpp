// Interface description files: parse any bytes, then run a frame with a few
// mouse events so the built elements are exercised too.
#include "Velox/core/VCommand.h"
#include "Velox/ui/VInterface.h"
#include "Velox/ui/VInterfaceLoader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CVInterfaceServices silent; // nothing drawn, loaded or heard
    VSetInterfaceServices(&silent);
    CVInterface ui;
    VParseInterface("fuzz.int", data, size, ui);
    ui.show(true);
    g_commands.clear();
    g_commands.send("mouse", "move", "10,10", 0);
    g_commands.send("mouse", "down", "0,10,10", 0);
    g_commands.send("mouse", "up", "1,10,10", 0);
    g_commands.send("mouse", "move", "-5,100000", 0);
    ui.update(0.1f);
    g_commands.clear();
    return 0;
}
