/*
 * Puts a chosen picture and a self-typing text on the splash screen, doing nothing where the
 * element is missing.
 */
#include "Halcyra/screens/VSplash.h"

CVSplash::CVSplash() : CVScreen("splash.int", "VSplash", false) {}

void CVSplash::set_picture(const std::string& texture) {
    CVWindow* splash = element("splash");
    if (!splash)
        return;
    std::vector<std::string>& textures = splash->textures();
    if (textures.empty())
        textures.push_back(texture);
    else
        textures[0] = texture;
    VInterfaceServices().load_texture(texture);
}

void CVSplash::start_text(const std::string& text) {
    CVTextBox* box = text_box("text");
    if (!box)
        return;
    // A speed of zero or less would leave the text without progress, so the default replaces it.
    float speed = box->typing_speed() > 0 ? box->typing_speed() : kDefaultTypingSpeed;
    box->set_visible(true);
    box->set_typing_sound(false);
    box->set_typing(true, speed);
    box->set_text(text);
}

// A missing, hidden or stopped box counts as finished, as does one with every letter typed.
bool CVSplash::text_typing() const {
    CVTextBox* box = text_box("text");
    return box && box->visible() && box->typing() &&
           box->typed_count() < static_cast<float>(box->total_letters());
}

void CVSplash::stop_text_typing() {
    if (CVTextBox* box = text_box("text"))
        box->set_typing(false, box->typing_speed());
}
