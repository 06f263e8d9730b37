#include "Velox/ui/VInterface.h"

#include "Velox/audio/VAudio.h"
#include "Velox/core/VCommand.h"
#include "Velox/ui/VFont.h"
#include "Velox/render/VGraphics.h"
#include "Velox/core/VSettings.h"
#include "Velox/audio/VSound.h"
#include "Velox/core/VNumber.h"
#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"

#include <algorithm>
#include <cmath>

namespace {

// The engine's services: the graphics device's managers and interface layer,
// the sound engine's shared sounds.
class CVEngineServices : public CVInterfaceServices {
public:
    // Interface textures keep their format and full detail.
    void load_texture(const std::string& name) override {
        if (CVTextureManager* textures = VTextures())
            textures->get(name, true, true);
    }
    void load_effect(const std::string& name) override {
        if (CVEffectManager* effects = VEffects())
            effects->get(name);
    }
    void draw(const CVWindow& element, const std::string& texture) override {
        g_graphics.add_screen_quads(element.effect_name(), texture, element.vertices(),
                                    element.indices());
    }
    CVSound* sound(const std::string& file) override { return g_audio.get_sound(file, 0, false); }
    void play(CVSound* sound) override {
        sound->rewind();
        sound->play(false);
    }
};

CVEngineServices g_engine_services;
CVInterfaceServices* g_services = &g_engine_services;

} // namespace

CVInterfaceServices& VInterfaceServices() {
    return *g_services;
}

void VSetInterfaceServices(CVInterfaceServices* services) {
    g_services = services ? services : &g_engine_services;
}

// ---------------------------------------------------------------------------
// CVWindow

CVWindow::CVWindow(std::string name, float width, float height, float tx, float ty, float twidth,
                   float theight)
    : name_(std::move(name)), width_(width), height_(height), half_width_(width / 2),
      half_height_(height / 2), tx_(tx), ty_(ty), twidth_(twidth), theight_(theight) {
    indices_ = {0, 2, 1, 0, 3, 2};
    build_quad(tx_, ty_);
}

CVWindow::~CVWindow() = default;

float CVWindow::scale_x() const {
    return unscaled_ ? g_settings.interface_scale_x : 1.0f;
}
float CVWindow::scale_y() const {
    return unscaled_ ? g_settings.interface_scale_y : 1.0f;
}

void CVWindow::set_position(float x, float y) {
    x_ = x;
    y_ = y;
    build_quad(tx_, ty_);
}

void CVWindow::build_quad(float ox, float oy) {
    float sx = scale_x(), sy = scale_y();
    float left = x_ / sx - 0.5f;
    float top = y_ / sy - 0.5f;
    float right = (size_factor_ * width_ + x_) / sx - 0.5f;
    float bottom = (size_factor_ * height_ + y_) / sy - 0.5f;
    // A texture size of 0 (a key left out of the file) would divide by zero:
    // such an element shows its whole texture instead.
    float u0 = twidth_ != 0 ? ox / twidth_ : 0.0f;
    float v0 = theight_ != 0 ? oy / theight_ : 0.0f;
    float u1 = twidth_ != 0 ? u0 + width_ / twidth_ : 1.0f;
    float v1 = theight_ != 0 ? v0 + height_ / theight_ : 1.0f;
    vertices_ = {{left, top, 1, 1, color_, u0, v0},
                 {right, top, 1, 1, color_, u1, v0},
                 {right, bottom, 1, 1, color_, u1, v1},
                 {left, bottom, 1, 1, color_, u0, v1}};
    built_ = vertices_;
}

void CVWindow::set_color(std::uint32_t color) {
    color_ = color;
    for (auto& vertex : vertices_)
        vertex.diffuse = color;
    for (auto& vertex : built_)
        vertex.diffuse = color;
}

void CVWindow::set_vertex_effect(std::unique_ptr<CVVertexEffect> effect) {
    vertex_effect_ = std::move(effect);
}

const std::string& CVWindow::texture_drawn() const {
    return textures_.empty() ? fallback_texture_ : textures_.front();
}

// Rotates the built quad about the element centre by the current angle. The
// corners are always taken from the quad as built, so the angle is absolute.
void CVWindow::rotate_vertices() {
    float cx = (x_ + half_width_) / scale_x();
    float cy = (y_ + half_height_) / scale_y();
    float c = std::cos(angle_), s = std::sin(angle_);
    for (std::size_t i = 0; i < vertices_.size() && i < built_.size(); ++i) {
        float dx = built_[i].x - cx, dy = built_[i].y - cy;
        vertices_[i].x = cx + dx * c - dy * s;
        vertices_[i].y = cy + dx * s + dy * c;
    }
}

Status CVWindow::update(float dt) {
    if ((vertex_effect_ || rotating_) && built_.size() == vertices_.size()) {
        vertices_ = built_;
        if (vertex_effect_) {
            vertex_effect_->update(dt);
            vertex_effect_->apply(built_, vertices_);
        }
        if (rotating_) {
            angle_ += dt * rotation_speed_;
            rotate_vertices();
        }
    }
    if (visible_ && !vertices_.empty())
        VInterfaceServices().draw(*this, texture_drawn());
    return S_OK;
}

bool CVWindow::contains(float x, float y) const {
    return x >= x_ && x < x_ + width_ && y >= y_ && y < y_ + height_;
}

void CVWindow::post(const char* command) const {
    g_commands.send("window", command, name_, 0);
}

void CVWindow::play_sound(std::string_view role) {
    if (CVSound* s = sound(role))
        VInterfaceServices().play(s);
}

bool CVWindow::mouse_move(int x, int y, CVWindow*& hit) {
    if (!contains(static_cast<float>(x), static_cast<float>(y)))
        return false;
    hit = this;
    post("mouse_over");
    return on_over(x, y);
}

void CVWindow::mouse_leave(int x, int y) {
    if (contains(static_cast<float>(x), static_cast<float>(y)))
        return;
    post("mouse_out");
    on_out(x, y);
}

void CVWindow::mouse_down(int button) {
    on_down(button);
    post("mouse_down");
}

void CVWindow::mouse_up(int button) {
    on_up(button);
    if (button == 0)
        post("mouse_up");
}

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

CVTextBox::~CVTextBox() = default;

static std::unique_ptr<CVFont> LoadNamedFont(const std::string& name) {
    return std::unique_ptr<CVFont>(LoadFont(name + ".fnt", name + ".tga", "font.fx"));
}

Status CVTextBox::init() {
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
    current_font_ = font ? font : normal_font_.get();
}

void CVTextBox::set_font(int state, std::unique_ptr<CVFont> font) {
    std::unique_ptr<CVFont>& slot = state == 1   ? lit_font_
                                    : state == 2 ? pressed_font_
                                                 : normal_font_;
    slot = std::move(font);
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
    set_font_state(!pressed_name_.empty() ? 2 : !lit_name_.empty() ? 1 : 0);
}

void CVTextBox::on_up(int) {
    set_font_state(lit_name_.empty() ? 0 : 1);
    play_sound("click");
}

float CVTextBox::measure(std::string_view text) const {
    return current_font_ ? current_font_->measure(text) : 0.0f;
}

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
    if (!visible_ || !current_font_)
        return S_OK;
    CVFont* font = current_font_;
    font->begin();

    if (typing_ && typed_ < static_cast<float>(total_)) {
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
    long long remaining = static_cast<long long>(typed_);
    float step = static_cast<float>(line_spacing_) + font->line_height();
    float top = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string& line = lines_[i];
        if (static_cast<int>(i) < first_line_) {
            remaining -= static_cast<long long>(line.size());
            continue;
        }
        if (top + step > height_)
            break;
        float offset = 0;
        if (centred_)
            offset = std::trunc((std::trunc(width_) - std::trunc(font->measure(line))) / 2);
        std::string_view shown = line;
        bool last = false;
        if (limited) {
            if (remaining < static_cast<long long>(line.size())) {
                shown = shown.substr(0, remaining > 0 ? static_cast<std::size_t>(remaining) : 0);
                last = true;
            }
            remaining -= static_cast<long long>(line.size());
        }
        if (Failed(font->print(x_ + offset, y_ + top, shown, unscaled_)))
            Trace("can't print text\n");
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

CVInterface::~CVInterface() {
    if (!owns_elements_)
        return;
    for (CVWindow* element : elements_)
        delete element;
    for (auto& [name, cursor] : cursors_)
        delete cursor;
}

CVWindow* CVInterface::element(std::string_view name) const {
    for (CVWindow* element : elements_)
        if (element->name() == name)
            return element;
    return nullptr;
}

bool CVInterface::add_cursor(CVWindow* cursor) {
    if (cursors_.count(cursor->name())) {
        delete cursor;
        return false;
    }
    cursors_.emplace(cursor->name(), cursor);
    return true;
}

CVWindow* CVInterface::cursor(std::string_view name) const {
    auto it = cursors_.find(std::string(name));
    return it == cursors_.end() ? nullptr : it->second;
}

void CVInterface::show(bool on) {
    active_ = on;
    block_input(!on);
}

void CVInterface::block_input(bool on) {
    input_blocked_ = on;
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
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        CVWindow* element = *it;
        if (element->active() && element->visible() && element->mouse_move(x, y, hit))
            break;
    }
    if (hovered_ && hovered_ != hit)
        hovered_->mouse_leave(-1000, -1000);
    hovered_ = hit;
}

void CVInterface::mouse_down(int button) {
    if (state_name_ != "hidden" && hovered_ && hovered_->active())
        hovered_->mouse_down(button);
}

void CVInterface::mouse_up(int button) {
    if (hovered_ && hovered_->active())
        hovered_->mouse_up(button);
}

Status CVInterface::update(float dt) {
    if (!input_blocked_) {
        if (const CVMailbox* mouse = g_commands.mailbox("mouse")) {
            for (const CVCommand& message : *mouse) {
                std::vector<std::string> fields = SplitArguments(message.arguments);
                auto field = [&](std::size_t i) {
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
    for (CVWindow* element : elements_) {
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
