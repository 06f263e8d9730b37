// Interface description file (".int"), read with CVTextReader:
//
//   // a line holding two slashes anywhere is a comment as a whole
//   /* a line holding slash-star starts a comment block that ends with
//      (and includes) the first line holding star-slash */
//   [window]                  opens a block; kinds: window, cursor, button, textbox
//   name = Start, Exit        key = value[, value ...]; only the first value is used
//   x = 100                   numbers are read the atoi way: 10.7 gives 10
//   [/window]                 closes the block; the name must match the opening tag
//   []                        ends the input
//
// Tags, keys and values are lower-cased (byte-wise C tolower) and trimmed. The
// key is the text before the first "=", the value the text up to a second "="
// (the rest is dropped). Blocks do not nest: an opening tag inside a block is
// skipped, its lines go to the enclosing block, and its closing tag then closes
// (and, not matching, loses) the enclosing block. A key given twice keeps its
// last value.
//
// Keys by kind (geometry scaled by the interface scale of its axis):
//   window, cursor  name width height tx ty twidth theight
//   button          the window keys, lx ly (lit origin), px py (pressed origin)
//   textbox         name width height (scaled, truncated), normal lit pressed
//                   (font names), linespace (unscaled), centered, typing (nonzero
//                   = on), speed (letters per second), text (strings table key)
// Common keys, applied in this order after the element is made: x y (position,
// scaled), effect, texture1, texture2, vertexeffect (first word = kind),
// active, visible ("false" turns off), then init, then (text boxes) text.
//
// Reports: a data line outside a block or a closing tag outside a block ends
// loading; a mismatched closing tag loses its block; a key without a value is
// skipped; a block left open at the end of the file is lost.
#include "Velox/ui/VInterfaceLoader.h"

#include "Velox/core/VNumber.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VFile.h"
#include "Velox/files/VStrings.h"
#include "Velox/ui/VInterface.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

struct CVElementDescription {
    std::string tag;
    std::unordered_map<std::string, std::vector<std::string>> values;

    const std::string& value(const char* key) const {
        static const std::string empty;
        auto it = values.find(key);
        return it == values.end() || it->second.empty() ? empty : it->second.front();
    }
    int integer(const char* key) const { return VReadInt(value(key)); }
    float scaled(const char* key, float scale) const {
        return static_cast<float>(integer(key)) * scale;
    }
};

std::unique_ptr<CVWindow> BuildElement(const CVElementDescription& d) {
    float sx = g_settings.interface_scale_x;
    float sy = g_settings.interface_scale_y;
    std::unique_ptr<CVWindow> element;
    if (d.tag == "window" || d.tag == "cursor") {
        element = std::make_unique<CVWindow>(
            d.value("name"), d.scaled("width", sx), d.scaled("height", sy), d.scaled("tx", sx),
            d.scaled("ty", sy), d.scaled("twidth", sx), d.scaled("theight", sy));
    } else if (d.tag == "button") {
        element = std::make_unique<CVButton>(
            d.value("name"), d.scaled("width", sx), d.scaled("height", sy), d.scaled("tx", sx),
            d.scaled("ty", sy), d.scaled("twidth", sx), d.scaled("theight", sy), d.scaled("lx", sx),
            d.scaled("ly", sy), d.scaled("px", sx), d.scaled("py", sy));
    } else if (d.tag == "textbox") {
        // Scaled sizes are truncated; a float beyond the int range stays inside it.
        auto whole = [](float v) {
            return static_cast<int>(std::fmax(std::fmin(v, 2147483520.0f), -2147483520.0f));
        };
        float speed = VReadFloat(d.value("speed"), CVNonFinite::Zero);
        element = std::make_unique<CVTextBox>(
            d.value("name"), whole(d.scaled("width", sx)), whole(d.scaled("height", sy)),
            d.value("normal"), d.value("lit"), d.value("pressed"), d.integer("linespace"),
            d.integer("centered") != 0, d.integer("typing") != 0, speed);
    } else {
        return nullptr;
    }

    CVInterfaceServices& services = VInterfaceServices();
    element->set_position(d.scaled("x", sx), d.scaled("y", sy));
    if (const std::string& effect = d.value("effect"); !effect.empty()) {
        element->set_effect_name(effect);
        services.load_effect(effect);
    }
    std::vector<std::string>& textures = element->textures();
    if (const std::string& texture = d.value("texture1"); !texture.empty()) {
        if (textures.empty())
            textures.push_back(texture);
        else
            textures[0] = texture;
        services.load_texture(texture);
    }
    if (const std::string& texture = d.value("texture2"); !texture.empty()) {
        if (textures.size() < 2)
            textures.push_back(texture);
        else
            textures[1] = texture;
        services.load_texture(texture);
    }
    if (const std::string& effect = d.value("vertexeffect"); !effect.empty()) {
        CVTokenizer words(effect, " ", true);
        std::string kind;
        if (words.next(kind)) {
            if (auto animator = VCreateVertexEffect(kind, {"0", "0"}))
                element->set_vertex_effect(std::move(animator));
        }
    }
    element->set_active(d.value("active") != "false");
    element->set_visible(d.value("visible") != "false");
    element->init();
    if (auto* box = dynamic_cast<CVTextBox*>(element.get())) {
        if (const std::string& key = d.value("text"); !key.empty())
            box->set_text(Text(key));
    }
    return element;
}

// Adds a parameter line "key = value, value" to a block; false when it has no value.
bool AddParameter(const std::string& line, CVElementDescription& description) {
    CVTokenizer fields(line, "=", false);
    std::string key, value;
    if (!fields.next(key) || !fields.next(value))
        return false;
    std::vector<std::string> values;
    CVTokenizer items(VLower(value), ",", false);
    std::string item;
    while (items.next(item))
        values.push_back(item);
    description.values[VLower(key)] = std::move(values);
    return true;
}

} // namespace

std::string VInterfaceFolder() {
    if (g_settings.screen_width > 1024)
        return "1024x768\\";
    char folder[32];
    std::snprintf(folder, sizeof folder, "%dx%d\\", g_settings.screen_width,
                  g_settings.screen_height);
    return folder;
}

void VParseInterface(std::string_view file, const void* data, std::size_t size,
                     CVInterface& target) {
    std::string name(file);
    CVTextReader reader(data, size);
    std::string line;
    while (reader.read_line(line)) {
        if (!reader.is_tag()) {
            VTrace("%s: данные без отркывающего тега, строка - %d\n", name.c_str(),
                   reader.line_number());
            return;
        }
        CVElementDescription description;
        description.tag = VLower(line);
        if (description.tag.find('/') != std::string::npos) {
            VTrace("%s: закрывающий тэг без открывающего, строка - %d\n", name.c_str(),
                   reader.line_number());
            return;
        }

        bool closed = false;
        while (!closed && reader.read_line(line)) {
            if (!reader.is_tag()) {
                if (!AddParameter(line, description))
                    VTrace("невозможно разобрать параметры на строке - %d\n", reader.line_number());
                continue;
            }
            std::string tag = VLower(line);
            std::size_t slash = tag.find('/');
            if (slash == std::string::npos)
                continue; // blocks do not nest: the inner opening tag is skipped
            closed = true;
            if (tag.compare(slash + 1, std::string::npos, description.tag) != 0) {
                VTrace("закрывающий тэг не соответствует открывающему - %s на строке - %d\n",
                       tag.c_str(), reader.line_number());
                break;
            }
            std::unique_ptr<CVWindow> element = BuildElement(description);
            if (!element)
                break;
            if (description.tag == "cursor")
                target.add_cursor(std::move(element));
            else
                target.add_element(std::move(element));
        }
    }
}

std::unique_ptr<CVInterface> LoadInterface(std::string_view file) {
    auto result = std::make_unique<CVInterface>();
    std::string path = "Velox\\Interface\\" + VInterfaceFolder();
    path += file;
    CVFile data(path);
    if (Failed(data.load()))
        return result;
    VParseInterface(file, data.data(), static_cast<std::size_t>(data.size()), *result);
    return result;
}
