#include "Halcyra/screens/VGameInterface.h"

// Not built yet: the screen flow shows nothing and reads no mailbox. The plain
// CVGameInterface stands in (init and update do nothing and succeed) until the
// screens replace this factory with the real screen flow.
std::unique_ptr<CVGameInterface> VCreateGameInterface(float sound_volume) {
    return std::make_unique<CVGameInterface>(sound_volume);
}
