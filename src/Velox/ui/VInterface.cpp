/*
 * Turns mouse messages into hover and press states of screen elements, and lays out and draws
 * those elements. CVInterface::update first replays the mailbox "mouse": a move picks the hovered
 * element, and later presses and releases go to that element. It then updates the elements in list
 * order and the current cursor last. Buttons show a state by rebuilding their quad from another
 * texture origin, text boxes by switching fonts. A text box needs its fonts before set_text,
 * because wrapping measures words with the current font.
 */
#include "Velox/ui/VInterface.h"

#include "Velox/audio/VAudio.h"
#include "Velox/audio/VSound.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VNumber.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/render/VGraphics.h"
#include "Velox/ui/VFont.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// CVButton

CVButton::CVButton(std::string name, float width, float height, float tx, float ty, float twidth,
                   float theight, float lx, float ly, float px, float py)
    : CVWindow(std::move(name), width, height, tx, ty, twidth, theight), lx_(lx), ly_(ly), px_(px),
      py_(py) {
    CVInterfaceServices& services = VInterfaceServices();
    set_sound("over", services.sound("type.wav"));
    set_sound("click", services.sound("select.wav"));
}

// Every state change of the button also ends here with its position unchanged, because a new
// texture origin shows only once the quad is rebuilt.
void CVButton::set_position(float x, float y) {
    x_ = x;
    y_ = y;
    if (state_ == 1)
        build_quad(lx_, ly_);
    else if (state_ == 2)
        build_quad(px_, py_);
    else
        build_quad(tx_, ty_);
}

bool CVButton::on_over(int, int) {
    // Sounds only on a change to state 1, so repeated calls while lit stay silent.
    if (state_ != 1)
        play_sound("over");
    state_ = 1;
    set_position(x_, y_);
    return true;
}

void CVButton::on_out(int, int) {
    state_ = 0;
    set_position(x_, y_);
}

void CVButton::on_down(int) {
    state_ = 2;
    set_position(x_, y_);
}

void CVButton::on_up(int) {
    state_ = 1;
    set_position(x_, y_);
    play_sound("click");
}

// ---------------------------------------------------------------------------
// CVTextBox

CVTextBox::CVTextBox(std::string name, int width, int height, std::string normal, std::string lit,
                     std::string pressed, int line_spacing, bool centred, bool typing, float speed)
    : CVWindow(std::move(name), static_cast<float>(width), static_cast<float>(height), 0, 0, 0, 0),
      normal_name_(std::move(normal)), lit_name_(std::move(lit)), pressed_name_(std::move(pressed)),
      line_spacing_(line_spacing), centred_(centred), typing_(typing),
      speed_(std::isfinite(speed) ? speed : 0.0f) {}

// Defined here because the header only forward-declares CVFont, and destroying the font pointers
// needs the complete type.
CVTextBox::~CVTextBox() = default;

// One base name serves both files: "small" asks for small.fnt and small.tga.
static std::unique_ptr<CVFont> LoadNamedFont(const std::string& name) {
    return LoadFont(name + ".fnt", name + ".tga", "font.fx");
}

Status CVTextBox::init() {
    // current_font_ points into one of the three owned fonts, so it is cleared before they are
    // freed. A font that fails to load does not fail init; without a current font, measure() gives
    // 0 and update() draws nothing.
    current_font_ = nullptr;
    normal_font_.reset();
    lit_font_.reset();
    pressed_font_.reset();
    normal_font_ = LoadNamedFont(normal_name_);
    if (!lit_name_.empty())
        lit_font_ = LoadNamedFont(lit_name_);
    if (!pressed_name_.empty())
        pressed_font_ = LoadNamedFont(pressed_name_);
    current_font_ = normal_font_.get();
    return S_OK;
}

void CVTextBox::set_font_state(int state) {
    font_state_ = state;
    CVFont* font = state == 1 ? lit_font_.get() : state == 2 ? pressed_font_.get() : nullptr;
    // A missing lit or pressed font falls back to the normal one, while font_state_ keeps the
    // state that was asked for.
    current_font_ = font ? font : normal_font_.get();
}

void CVTextBox::set_font(int state, std::unique_ptr<CVFont> font) {
    std::unique_ptr<CVFont>& slot = state == 1   ? lit_font_
                                    : state == 2 ? pressed_font_
                                                 : normal_font_;
    slot = std::move(font);
    // The move may have destroyed the font current_font_ pointed to, so the pointer is chosen
    // again from the slots.
    set_font_state(font_state_);
}

bool CVTextBox::on_over(int, int) {
    set_font_state(lit_name_.empty() ? 0 : 1);
    play_sound("over");
    return true;
}

void CVTextBox::on_out(int, int) {
    set_font_state(0);
}

void CVTextBox::on_down(int) {
    // Falls back from pressed to lit to normal by which names were given, so a box with only a lit
    // font stays lit while pressed.
    set_font_state(!pressed_name_.empty() ? 2 : !lit_name_.empty() ? 1 : 0);
}

void CVTextBox::on_up(int) {
    set_font_state(lit_name_.empty() ? 0 : 1);
    play_sound("click");
}

float CVTextBox::measure(std::string_view text) const {
    return current_font_ ? current_font_->measure(text) : 0.0f;
}

// Lines are wrapped once, here, with the current font and box width; a later font change does not
// wrap them again. Without a font every word measures 0, so a paragraph stays on one line in a box
// of positive width.
void CVTextBox::set_text(std::string_view text) {
    lines_.clear();
    text_.clear();
    typed_ = 0;
    total_ = 0;
    last_whole_ = 0;
    CVTokenizer paragraphs(text, "#", false);
    std::string paragraph;
    while (paragraphs.next(paragraph))
        add_paragraph(paragraph);
}

// Trimming removes the blank that add_paragraph leaves after the last word, so total_ counts just
// the bytes update() can reveal.
void CVTextBox::close_line(std::string_view line) {
    line = VTrim(line);
    lines_.emplace_back(line);
    total_ += static_cast<int>(line.size());
}

// Breaks a paragraph into lines: a word that would bring the running width to
// the box width or beyond starts a new line (so a first word wider than the
// box leaves an empty line before it).
void CVTextBox::add_paragraph(std::string_view paragraph) {
    paragraph = VTrim(paragraph);
    if (paragraph.empty()) {
        lines_.emplace_back();
        return;
    }
    text_ += paragraph;
    float blank = measure(" ");
    float running = 0;
    std::string line;
    CVTokenizer words(paragraph, " ", false);
    std::string word;
    while (words.next(word)) {
        float w = measure(word);
        // running already includes the blank after the previous word. With width 100, a blank of 5
        // and words of 40, 50 and 30, it goes to 45, then 100, and the third word starts a new
        // line.
        if (running + w >= width_) {
            close_line(line);
            line.clear();
            running = 0;
        }
        line += word;
        line += ' ';
        running += w + blank;
    }
    close_line(line);
}

Status CVTextBox::update(float dt) {
    // A hidden box returns before the typing step, so its reveal pauses until it is visible again.
    if (!visible_ || !current_font_)
        return S_OK;
    CVFont* font = current_font_;
    font->begin();

    if (typing_ && typed_ < static_cast<float>(total_)) {
        // The whole count before the step tells whether a new letter appeared. At speed 25 and dt
        // 0.1, typed_ goes from 0 to 2.5: two letters show, but the sound plays once.
        last_whole_ = static_cast<int>(typed_);
        typed_ = std::min(typed_ + dt * speed_, static_cast<float>(total_));
        if (typed_ < 0)
            typed_ = 0;
        if (static_cast<int>(typed_) > last_whole_ && typing_sound_) {
            if (!sound("type"))
                set_sound("type", VInterfaceServices().sound("type2.wav"));
            play_sound("type");
        }
    }

    // Letters left to show when typing; every letter otherwise.
    bool limited = typing_ && typed_ < static_cast<float>(total_);
    // Counts down through the lines. With typed_ at 7.5 and lines of 5 and 4 letters, the first
    // prints whole, leaving 2, and the second shows 2 letters and ends the loop.
    long long remaining = static_cast<long long>(typed_);
    // The spacing counts in the height test too: with spacing 4, font height 16 and a box 50 high,
    // two lines fit (20, 40) and the third (60) does not.
    float step = static_cast<float>(line_spacing_) + font->line_height();
    float top = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string& line = lines_[i];
        if (static_cast<int>(i) < first_line_) {
            // Lines scrolled off the top still use up revealed letters.
            remaining -= static_cast<long long>(line.size());
            continue;
        }
        // The box height was cut to whole pixels when it was scaled; the line's
        // bottom is measured the same way, or a box made to hold its lines at
        // 1024x768 would hold none of them at a scale such as 1.25 x 1.333.
        if (std::trunc(top + step) > height_)
            break;
        // Centring measures the full line, not the part shown, so a line does not slide sideways
        // while it is typed out.
        float offset = 0;
        if (centred_)
            offset = std::trunc((std::trunc(width_) - std::trunc(font->measure(line))) / 2);
        std::string_view shown = line;
        bool last = false;
        if (limited) {
            if (remaining < static_cast<long long>(line.size())) {
                // remaining is negative while the reveal is still inside the skipped lines;
                // converted to an unsigned size it would show the whole line.
                shown = shown.substr(0, remaining > 0 ? static_cast<std::size_t>(remaining) : 0);
                last = true;
            }
            remaining -= static_cast<long long>(line.size());
        }
        if (Failed(font->print(x_ + offset, y_ + top, shown, unscaled_)))
            VTrace("can't print text\n");
        if (last)
            break;
        top += step;
    }
    font->end();
    return font->update(dt);
}

// ---------------------------------------------------------------------------
// CVInterface

CVInterface::CVInterface() : cursors_(100) {}

CVInterface::~CVInterface() = default;

CVWindow* CVInterface::element(std::string_view name) const {
    for (const auto& element : elements_)
        if (element->name() == name)
            return element.get();
    return nullptr;
}

CVWindow* CVInterface::add_element(std::unique_ptr<CVWindow> element) {
    elements_.push_back(std::move(element));
    // The pointer survives growth of the vector, since only the owning pointers move, and it is
    // valid as long as the element is owned.
    return elements_.back().get();
}

bool CVInterface::add_cursor(std::unique_ptr<CVWindow> cursor) {
    if (!cursor || cursors_.count(cursor->name()))
        return false;
    std::string name = cursor->name();
    cursors_.emplace(std::move(name), std::move(cursor));
    return true;
}

void CVInterface::adopt(CVInterface& source) {
    // Adopting itself would append to the vector being walked and then clear it.
    if (&source == this)
        return;
    for (auto& element : source.elements_)
        elements_.push_back(std::move(element));
    source.elements_.clear();
    for (auto& [name, cursor] : source.cursors_)
        add_cursor(std::move(cursor));
    source.cursors_.clear();
    // These could still point to elements that now belong to this interface, or to a cursor
    // dropped for its name.
    source.hovered_ = nullptr;
    source.current_cursor_ = nullptr;
}

CVWindow* CVInterface::cursor(std::string_view name) const {
    auto it = cursors_.find(std::string(name));
    return it == cursors_.end() ? nullptr : it->second.get();
}

void CVInterface::show(bool on) {
    active_ = on;
    block_input(!on);
}

void CVInterface::block_input(bool on) {
    input_blocked_ = on;
    // The element is told it was left because no further moves arrive while blocked; a button
    // would otherwise stay lit. Clearing hovered_ also keeps a later release from reaching it.
    if (on && hovered_) {
        hovered_->on_out(0, 0);
        hovered_ = nullptr;
    }
}

void CVInterface::mouse_move(int x, int y) {
    if (state_name_ == "hidden")
        return;
    mouse_x_ = x;
    mouse_y_ = y;
    if (current_cursor_)
        current_cursor_->set_position(static_cast<float>(x), static_cast<float>(y));
    CVWindow* hit = nullptr;
    // Walks backwards because the last element is drawn on top; the first one to return true ends
    // the search.
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        CVWindow* element = it->get();
        if (element->active() && element->visible() && element->mouse_move(x, y, hit))
            break;
    }
    // Runs after the search, so moving within one element sends no leave, while moving onto empty
    // space does.
    if (hovered_ && hovered_ != hit)
        hovered_->mouse_leave(-1000, -1000);
    hovered_ = hit;
}

void CVInterface::mouse_down(int button) {
    if (state_name_ != "hidden" && hovered_ && hovered_->active())
        hovered_->mouse_down(button);
}

void CVInterface::mouse_up(int button) {
    // Releases are not held back by the state "hidden", so an element pressed earlier can still
    // come up.
    if (hovered_ && hovered_->active())
        hovered_->mouse_up(button);
}

Status CVInterface::update(float dt) {
    if (!input_blocked_) {
        if (const CVMailbox* mouse = g_commands.mailbox("mouse")) {
            for (const CVCommand& message : *mouse) {
                std::vector<std::string> fields = SplitArguments(message.arguments);
                auto field = [&](std::size_t i) {
                    // A missing field reads as 0. Presses and releases use only the button field;
                    // their target is whatever the last move found.
                    return i < fields.size() ? VReadInt(fields[i]) : 0;
                };
                if (message.command == "move")
                    mouse_move(field(0), field(1));
                else if (message.command == "down")
                    mouse_down(field(0));
                else if (message.command == "up")
                    mouse_up(field(0));
            }
        }
    }
    Status result = S_OK;
    for (const auto& element : elements_) {
        // The first failure ends the frame: later elements and the cursor are not updated.
        result = element->update(dt);
        if (Failed(result)) {
            VELOX_TRACE_ERROR(result);
            return result;
        }
    }
    if (current_cursor_) {
        result = current_cursor_->update(dt);
        if (Failed(result)) {
            VELOX_TRACE_ERROR(result);
            return result;
        }
    }
    return result;
}
