/*
 * Releasing "menu" calls return_interface(); a release of another element does nothing.
 */
#include "Halcyra/screens/VAuthors.h"

CVAuthors::CVAuthors() : CVScreen("authors.int", "VAuthors", true, -0.99f) {}

void CVAuthors::on_release(const std::string& element) {
    if (element == "menu")
        return_interface();
}
