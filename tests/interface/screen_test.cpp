// A small test screen drawn by the real renderer (needs a display: Xvfb or
// SDL's offscreen driver): a window, a button lit by the mouse and a wrapped,
// centred text box, at a resolution with its own layout folder and at one that
// stretches the 1024x768 layout. The pictures are kept in the build folder as
// interface-screen-<W>x<H>.png.
#include "interface_fixture.h"

#include "Velox/files/VStrings.h"
#include "Velox/render/VGraphics.h"
#include "Velox/ui/VInterfaceLoader.h"
#include "test_util.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<std::uint8_t>;

void WriteTga(const CVTempDir& dir, const std::string& name, int w, int h, const Pixels& rgba) {
    auto path = dir.path() / "Velox" / "Textures" / name;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_NE(stbi_write_tga(path.c_str(), w, h, 4, rgba.data()), 0);
}

// The screen's content: textures, a block font (every glyph a solid white
// rectangle 9 pixels wide, the blank empty), the layout and the effects.
void WriteGameData(const CVTempDir& dir) {
    Pixels panel(8 * 8 * 4);
    for (std::size_t i = 0; i < panel.size(); i += 4)
        panel[i + 2] = panel[i + 3] = 255; // blue
    WriteTga(dir, "panel.tga", 8, 8, panel);

    Pixels button(100 * 150 * 4);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 100; ++x) {
            std::uint8_t* p = &button[(y * 100 + x) * 4];
            p[0] = y < 50 || y >= 100 ? 255 : 0; // red normal, green lit, white pressed
            p[1] = y >= 50 ? 255 : 0;
            p[2] = y >= 100 ? 255 : 0;
            p[3] = 255;
        }
    WriteTga(dir, "button.tga", 100, 150, button);

    Pixels page(256 * 160 * 4, 0);
    for (int cell = 1; cell < 160; ++cell)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 9; ++x) {
                int px = (cell % 16) * 16 + x, py = (cell / 16) * 16 + y;
                std::uint8_t* p = &page[(py * 256 + px) * 4];
                p[0] = p[1] = p[2] = p[3] = 255;
            }
    WriteTga(dir, "block.tga", 256, 160, page);
    dir.write("Velox/Interface/Fonts/block.fnt", FontText(9));

    std::string effect = ReadWholeFile(VELOX_SOURCE_DIR "/data/Velox/Effects/interface.fx");
    dir.write("Velox/Effects/interface.fx", effect);
    dir.write("Velox/Effects/font.fx", effect);

    const char* layout = "[window]\nname=panel\nx=100\ny=100\nwidth=200\nheight=100\n"
                         "twidth=200\ntheight=100\ntexture1=panel.tga\neffect=interface.fx\n"
                         "[/window]\n"
                         "[button]\nname=go\nx=400\ny=100\nwidth=100\nheight=50\n"
                         "twidth=100\ntheight=150\nly=50\npy=100\n"
                         "texture1=button.tga\neffect=interface.fx\n[/button]\n"
                         "[textbox]\nname=label\nx=100\ny=300\nwidth=300\nheight=100\n"
                         "normal=block\ncentered=1\ntext=label\n[/textbox]\n";
    dir.write("Velox/Interface/800x600/screen.int", layout);
    dir.write("Velox/Interface/1024x768/screen.int", layout);
}

class ScreenTest : public InterfaceTest {
protected:
    ScreenTest() : dir_(true) {
        VSetInterfaceServices(nullptr); // the real renderer this time
        WriteGameData(dir_);
        std::string strings = "label^aaaa bbbb cccc dddd eeee ffff gggg\n";
        VParseStrings(strings.data(), strings.size());
    }
    ~ScreenTest() override { VClearStrings(); }

    // Draws the screen at a resolution with the mouse at (mx, my) and returns
    // the picture.
    Pixels draw(int width, int height, int mx, int my) {
        g_settings.screen_width = width;
        g_settings.screen_height = height;
        bool wide = width > 1024;
        set_scale(wide ? width / 1024.0f : 1, wide ? height / 768.0f : 1);
        Pixels rgba;
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        CVGraphics::PrepareWindowAttributes(0);
        SDL_Window* window = SDL_CreateWindow("interface test", 0, 0, width, height,
                                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        EXPECT_NE(window, nullptr) << SDL_GetError();
        if (window && Succeeded(g_graphics.create(window))) {
            std::unique_ptr<CVInterface> ui = LoadInterface("screen.int");
            EXPECT_EQ(ui->elements().size(), 3u);
            ui->show(true);
            g_commands.send("mouse", "move", std::to_string(mx) + "," + std::to_string(my), 0);
            EXPECT_EQ(ui->update(0.02f), S_OK);
            EXPECT_EQ(g_graphics.render_frame(false), S_OK);
            EXPECT_EQ(g_graphics.read_pixels(rgba), S_OK);
            std::string name =
                "interface-screen-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
            g_graphics.screenshot(VELOX_BINARY_DIR "/" + name);
            ui.reset();
            g_graphics.destroy();
        } else {
            ADD_FAILURE() << "no graphics device";
        }
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        EXPECT_EQ(rgba.size(), std::size_t(width) * height * 4);
        width_ = width;
        return rgba;
    }
    // "r,g,b" of a pixel.
    std::string at(const Pixels& rgba, float x, float y) const {
        std::size_t i = (std::size_t(y) * width_ + std::size_t(x)) * 4;
        if (i + 2 >= rgba.size())
            return "outside";
        return std::to_string(rgba[i]) + "," + std::to_string(rgba[i + 1]) + "," +
               std::to_string(rgba[i + 2]);
    }

    CVTempDir dir_;
    int width_ = 0;
};

TEST_F(ScreenTest, WindowLitButtonAndCentredTextAtTwoResolutions) {
    struct Case {
        int width, height;
    } cases[] = {{800, 600}, {1280, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        float sx = c.width > 1024 ? c.width / 1024.0f : 1;
        float sy = c.width > 1024 ? c.height / 768.0f : 1;
        // Layout units to screen pixels.
        auto X = [&](float x) { return x * sx; };
        auto Y = [&](float y) { return y * sy; };
        Pixels rgba = draw(c.width, c.height, int(X(450)), int(Y(125)));
        ASSERT_FALSE(rgba.empty());

        EXPECT_EQ(at(rgba, X(200), Y(150)), "0,0,255"); // the window
        EXPECT_EQ(at(rgba, X(450), Y(125)), "0,255,0"); // the button, lit
        EXPECT_EQ(at(rgba, X(90), Y(150)), "0,0,0");    // left of the window
        EXPECT_EQ(at(rgba, X(510), Y(125)), "0,0,0");   // right of the button

        // The text wraps after "ffff"; both lines are centred in the box.
        float glyph = 9 * sx + 1, line_height = 16 * sy;
        float box_x = X(100), box_y = Y(300), box_w = std::trunc(X(300));
        float first = std::trunc((box_w - std::trunc(29 * glyph)) / 2);
        float second = std::trunc((box_w - std::trunc(4 * glyph)) / 2);
        float mid1 = box_y + line_height / 2, mid2 = box_y + line_height * 1.5f;
        EXPECT_EQ(at(rgba, box_x + first + 2, mid1), "255,255,255");
        EXPECT_EQ(at(rgba, box_x + first - 2, mid1), "0,0,0");
        EXPECT_EQ(at(rgba, box_x + first + 4 * glyph + 2, mid1), "0,0,0"); // the blank
        EXPECT_EQ(at(rgba, box_x + second + 2, mid2), "255,255,255");
        EXPECT_EQ(at(rgba, box_x + second - 3, mid2), "0,0,0");
        EXPECT_EQ(at(rgba, box_x + second + 4 * glyph + 3, mid2), "0,0,0");
        EXPECT_EQ(at(rgba, box_x + first + 2, box_y + line_height * 2.5f), "0,0,0");
    }
}

} // namespace
