// The contact sheet (contact_sheet.h). Each descriptor is loaded with
// LoadObject, framed by an orbit camera around its box (reframed every frame,
// since emitters grow their box as they run), run for a number of frames and
// read back from the cell-sized back buffer. Labels are drawn on the CPU from
// a font page of the game directory (Velox\Interface\Fonts\<font>.fnt and its
// page Velox\Textures\<font>.tga), blending the page's glyph cells.
#include "contact_sheet.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VText.h"
#include "Velox/files/VArchive.h"
#include "Velox/files/VAtomicWrite.h"
#include "Velox/files/VFile.h"
#include "Velox/files/VPath.h"
#include "Velox/render/VGraphics.h"
#include "Velox/render/VTextureManager.h"
#include "Velox/scene/VLoader.h"
#include "Velox/scene/VParticles.h"
#include "Velox/sys/VApplication.h"
#include "Velox/ui/VFont.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fnmatch.h>
#include <memory>
#include <set>

namespace {

namespace fs = std::filesystem;

// Every descriptor of the data directory, loose or archived, by lower-case name.
std::vector<std::string> AllDescriptors() {
    // The set merges a descriptor found both loose and in an archive into one entry, and gives the
    // list its alphabetical order.
    std::set<std::string> names;
    auto wanted = [](const std::string& name) {
        return (name.size() > 4 && name.compare(name.size() - 4, 4, ".adf") == 0) ||
               name == "player.a3d"; // the player's descriptor keeps the mesh extension
    };
    std::error_code error;
    fs::path loose = VResolvePath("Velox\\Objects");
    if (fs::is_directory(loose, error))
        for (const auto& entry : fs::directory_iterator(loose, error)) {
            // Lowered before the test and the insert, so that a loose file and its archived twin
            // compare equal.
            std::string name = VLower(entry.path().filename().string());
            if (entry.is_regular_file() && wanted(name))
                names.insert(name);
        }
    // Archive keys are compared byte for byte with this prefix, so only keys in lower case with
    // backslashes match.
    const std::string prefix = "velox\\objects\\";
    for (const auto& archive : VArchiveList())
        for (const auto& [key, entry] : archive->table())
            if (key.compare(0, prefix.size(), prefix) == 0) {
                std::string name = key.substr(prefix.size());
                // Names that still hold a backslash lie in a subfolder. They are skipped, just as
                // the loose search above does not descend into folders.
                if (name.find('\\') == std::string::npos && wanted(name))
                    names.insert(name);
            }
    return {names.begin(), names.end()};
}

// Keeps the order of the patterns, and alphabetical order within each one. A name matched by
// several patterns is taken once, at its first match. A glob that matches nothing adds nothing, so
// the result can be empty, which the caller reports as an error.
std::vector<std::string> Select(const std::vector<std::string>& patterns) {
    std::vector<std::string> all = AllDescriptors();
    if (patterns.empty())
        return all;
    std::vector<std::string> chosen;
    for (const std::string& pattern : patterns) {
        bool matched = false;
        for (const std::string& name : all)
            if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
                matched = true;
                if (std::find(chosen.begin(), chosen.end(), name) == chosen.end())
                    chosen.push_back(name);
            }
        // A plain name that is not there still gets its (red) cell.
        if (!matched && pattern.find_first_of("*?[") == std::string::npos)
            chosen.push_back(pattern);
    }
    return chosen;
}

// A bitmap font read from the game directory, drawn on the CPU.
class CVLabelFont {
public:
    // Tries the fonts in this order and takes the first whose description and page both load and
    // decode. The page is kept as four bytes per pixel, which is the layout draw indexes.
    bool load() {
        for (const char* name : {"text_s", "hudtext", "menu_s", "head_s"}) {
            CVFile file(std::string("Velox\\Interface\\Fonts\\") + name + ".fnt");
            CVFile page(std::string("Velox\\Textures\\") + name + ".tga");
            if (Failed(file.load()) || Failed(page.load()))
                continue;
            font_ = VParseFont(name, file.data(), static_cast<std::size_t>(file.size()));
            if (font_ && VDecodeImage(page.data(), static_cast<std::size_t>(page.size()), pixels_,
                                      width_, height_))
                return true;
        }
        return false;
    }
    // Without a font the label strip still gets a fixed height, so the sheet's layout works either
    // way.
    int height() const { return font_ ? static_cast<int>(font_->cell_height()) : 12; }

    // Writes `text` into the RGBA image at (x, y), clipped to `limit` pixels wide.
    void draw(std::vector<std::uint8_t>& image, int image_width, int x, int y,
              const std::string& text, int limit) const {
        // Writes are clipped in width by `limit` only; the caller must leave cell_height rows free
        // below y inside the image.
        if (!font_)
            return;
        const int cw = static_cast<int>(font_->cell_width());
        const int ch = static_cast<int>(font_->cell_height());
        const int start = x;
        for (unsigned char byte : text) {
            // A byte the font has no cell for is skipped and takes no width.
            int cell = CVFont::Cell(byte);
            if (cell < 0)
                continue;
            int glyph = static_cast<int>(font_->glyph_width(cell));
            // Stops before the first glyph that would cross the limit, so a long name is cut
            // between letters, not through one.
            if (x + glyph - start > limit)
                break;
            // The page is a grid of 16 cells per row: cell 35 is column 3, row 2, so its corner is
            // at (3 * cw, 2 * ch).
            int px = (cell % 16) * cw, py = (cell / 16) * ch;
            for (int row = 0; row < ch && py + row < height_; ++row)
                for (int col = 0; col < glyph && px + col < width_; ++col) {
                    const std::uint8_t* src =
                        &pixels_[(std::size_t(py + row) * width_ + px + col) * 4];
                    std::uint8_t* dst = &image[(std::size_t(y + row) * image_width + x + col) * 4];
                    // Blends by the page's alpha: white at alpha 128 over the strip's 40 gives
                    // (255 * 128 + 40 * 127) / 255 = 147. The image's own alpha is left alone and
                    // stays 255.
                    int a = src[3];
                    for (int k = 0; k < 3; ++k)
                        dst[k] = static_cast<std::uint8_t>((src[k] * a + dst[k] * (255 - a)) / 255);
                }
            x += glyph + static_cast<int>(font_->letter_spacing());
        }
    }

private:
    std::unique_ptr<CVFont> font_;
    std::vector<std::uint8_t> pixels_;
    int width_ = 0, height_ = 0;
};

// The largest particle size of the model's emitters: their boxes hold the
// particles' centres only.
float ParticleSize(const CVDrawable& part) {
    float size = 0;
    if (auto* emitter = dynamic_cast<const CVParticleEmitter*>(&part))
        size = emitter->params().scale;
    for (const auto& child : part.children())
        size = std::max(size, ParticleSize(*child));
    return size;
}

// Points the camera at the model's box (and its particles) from the orbit angle.
void Frame(const CVGameObject& model, float angle) {
    const CVBoundingBox& box = model.box();
    D3DXVECTOR3 centre = (box.world_min() + box.world_max()) * 0.5f;
    D3DXVECTOR3 extent = box.world_max() - box.world_min();
    float particles = 0;
    for (CVComponent* component : model.components())
        if (auto* part = dynamic_cast<const CVDrawable*>(component))
            particles = std::max(particles, ParticleSize(*part));
    // The box diagonal plus one particle size at either end, with a margin of 30 percent. A
    // diagonal of 10 with particles of 0.5 gives (10 + 1) * 1.3 = 14.3. The floor of 1 keeps an
    // empty or tiny box from putting the eye on the centre.
    float radius = std::max(D3DXVec3Length(&extent) + particles * 2, 1.0f) * 1.3f;
    // Angle 0 looks from the negative Z side; the eye is raised by 0.35 of the radius to look
    // slightly down.
    D3DXVECTOR3 eye =
        centre + D3DXVECTOR3(std::sin(angle) * radius, radius * 0.35f, -std::cos(angle) * radius);
    float aspect = float(g_graphics.width()) / float(g_graphics.height());
    // The near and far planes scale with the radius, so tiny and huge models are framed with the
    // same depth ratio.
    g_graphics.set_camera(eye, centre, {0, 1, 0}, D3DX_PI / 4, aspect, radius * 0.01f,
                          radius * 20.0f);
}

// Renders one descriptor into `rgba` (the back buffer); false when it did not load.
bool RenderCell(const std::string& name, const SContactSheet& sheet,
                std::vector<std::uint8_t>& rgba) {
    std::unique_ptr<CVGameObject> model;
    if (Failed(LoadObject(name, model)) || !model)
        return false;
    model->never_culled = true;
    // Frame reads the world box before the first update has run, so the transform is built up
    // front.
    model->transform_dirty = true;
    model->rebuild_transform();
    // A fixed step instead of the clock: 20 frames are always 0.67 s of effect time, however fast
    // the machine renders.
    const float dt = 1.0f / 30.0f;
    for (int i = 0; i < sheet.frames; ++i) {
        g_frame_time = dt;
        // Framing comes before the update, so the camera uses the box as the previous step left
        // it.
        Frame(*model, sheet.angle);
        model->update(dt);
        g_graphics.render_frame(false);
        g_commands.sweep();
    }
    return Succeeded(g_graphics.read_pixels(rgba));
}

} // namespace

int RenderContactSheet(const SContactSheet& sheet) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::string> names = Select(sheet.names);
    if (names.empty()) {
        std::fprintf(stderr, "velox-view: no descriptors match in Velox\\Objects\n");
        return 1;
    }
    CVLabelFont font;
    if (!font.load())
        std::fprintf(stderr, "velox-view: no font in Velox\\Interface\\Fonts; cells unlabelled\n");
    // The cell size is that of the graphics device, not the sheet's cell_width and cell_height,
    // because the back buffer is copied pixel for pixel.
    const int cw = g_graphics.width(), ch = g_graphics.height();
    const int label = font.height() + 4;
    // No more columns than names, so a short list leaves no empty columns, and at least one, since
    // the divisions below need it.
    const int columns = std::max(1, std::min(sheet.columns, static_cast<int>(names.size())));
    // Rounds up: 10 names in 8 columns give (10 + 7) / 8 = 2 rows.
    const int rows = (static_cast<int>(names.size()) + columns - 1) / columns;
    const int width = columns * cw, height = rows * (ch + label);
    std::vector<std::uint8_t> image(std::size_t(width) * height * 4, 0);
    // Makes the whole sheet opaque. Later steps write only red, green and blue, so unused cells in
    // the last row stay solid black.
    for (std::size_t i = 3; i < image.size(); i += 4)
        image[i] = 255;

    int failed = 0;
    std::vector<std::uint8_t> cell;
    for (std::size_t n = 0; n < names.size(); ++n) {
        // With 8 columns, name 9 lands in column 1, row 1; each row is as tall as a cell plus its
        // label strip.
        const int x0 = static_cast<int>(n % columns) * cw;
        const int y0 = static_cast<int>(n / columns) * (ch + label);
        // The buffer is shared by all cells and may still hold the previous picture after a failed
        // load, so it is read only when `drawn` is true. The size test guards the copy below.
        bool drawn = RenderCell(names[n], sheet, cell) && cell.size() >= std::size_t(cw) * ch * 4;
        if (!drawn) {
            ++failed;
            std::fprintf(stderr, "velox-view: %s does not load\n", names[n].c_str());
        }
        for (int y = 0; y < ch + label; ++y)
            for (int x = 0; x < cw; ++x) {
                std::uint8_t* dst = &image[(std::size_t(y0 + y) * width + x0 + x) * 4];
                if (y >= ch) {
                    dst[0] = dst[1] = dst[2] = 40; // label strip
                } else if (drawn) {
                    // Copies three of the four bytes, so the back buffer's alpha cannot make parts
                    // of the sheet transparent.
                    std::copy_n(&cell[(std::size_t(y) * cw + x) * 4], 3, dst);
                } else {
                    dst[0] = 140, dst[1] = 20, dst[2] = 20;
                }
                // A one-pixel grid line between the cells.
                if (x == cw - 1 || y == ch + label - 1)
                    dst[0] = dst[1] = dst[2] = 90;
            }
        // Comes after the pixel loop, because the glyphs blend over the strip colour. The text
        // gets 3 pixels of margin left and right and 2 above and below; failed cells are labelled
        // too.
        font.draw(image, width, x0 + 3, y0 + ch + 2, names[n], cw - 6);
    }

    std::vector<std::uint8_t> png;
    // Collects the encoder's output in memory, so the file is touched only once the PNG is
    // complete. It appends, and so works for any number of calls.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        auto* bytes = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, image.data(), width * 4) ||
        Failed(VWriteFileAtomic(sheet.png, png.data(), png.size()))) {
        std::fprintf(stderr, "velox-view: can't write %s\n", sheet.png.c_str());
        return 1;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("velox-view: %zu descriptors (%d failed) in %.1f s -> %s (%dx%d)\n", names.size(),
                failed, seconds, sheet.png.c_str(), width, height);
    return 0;
}
