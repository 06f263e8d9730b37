// The authors screen ("authors.int", switching name "authors"): text and a way
// back. Released "menu" -> ("return_interface", "", pos).
#pragma once

#include "Halcyra/screens/VScreen.h"

class CVAuthors : public CVScreen {
public:
    CVAuthors();

protected:
    void on_release(const std::string& element) override;
};
