// The splash ("splash.int"): a full-screen picture, the element "splash", and
// a text box "text". The screen flow shows the start-up logo on it and, after
// the last level, the final picture with a typed text. It reacts to nothing.
#pragma once

#include "Halcyra/screens/VScreen.h"

class CVSplash : public CVScreen {
public:
    // Letters per second of the final text when the file sets no speed.
    static constexpr float kDefaultTypingSpeed = 25.0f;

    CVSplash();

    // The texture of the element "splash" (loaded now).
    void set_picture(const std::string& texture);
    // Shows the text box "text" typing `text` from its first letter, silently.
    void start_text(const std::string& text);
    // The text box is shown and still revealing letters.
    bool text_typing() const;
    // Reveals the whole text at once.
    void stop_text_typing();
};
