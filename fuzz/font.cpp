// Font files and the text-box layout: the bytes up to the first zero byte are
// a font file, the bytes after it a text (two bytes of box size first) laid
// out and drawn with that font.
#include "Velox/ui/VFont.h"
#include "Velox/ui/VInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CVInterfaceServices silent;
    VSetInterfaceServices(&silent);
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    std::size_t font_size = zero ? static_cast<std::size_t>(zero - data) : size;
    std::unique_ptr<CVFont> font = VParseFont("fuzz.fnt", data, font_size);
    if (!font)
        return 0;
    std::string_view rest;
    if (zero)
        rest = std::string_view(reinterpret_cast<const char*>(zero + 1), size - font_size - 1);
    int width = rest.size() > 0 ? static_cast<std::uint8_t>(rest[0]) * 4 : 100;
    int height = rest.size() > 1 ? static_cast<std::uint8_t>(rest[1]) * 4 : 100;
    if (rest.size() > 2)
        rest.remove_prefix(2);

    font->begin();
    font->print(0.5f, 0.25f, rest, true);
    font->measure(rest);

    CVTextBox box("box", width, height, "", "", "", 2, true, true, 50);
    box.set_font(0, std::move(font));
    box.set_text(rest);
    box.set_first_line(1);
    box.update(0.1f);
    box.set_first_line(0);
    box.update(1.0f);
    return 0;
}
