/*
 * Sends mouse commands over the command bus into a live interface, and sets up single windows
 * directly, to pin down hit testing, button states and quad geometry. In the mouse tests frame()
 * clears the bus, sends one command and runs one update; the results are then read from the
 * "window" mailbox, the hovered pointer, the button state and the recorded sounds. The mailbox
 * holds only the last frame's messages, while recorded sounds and draws pile up over a whole test.
 * The geometry tests skip the bus and compare a window's four vertices with worked numbers.
 */
#include "interface_fixture.h"

#include <gtest/gtest.h>
#include <memory>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Position comes first here, while the constructor takes the size, the corner of the sub-rectangle
// and the texture size. No texture is set, so the draw records of these windows end at the colon.
std::unique_ptr<CVWindow> Window(const char* name, float x, float y, float w, float h) {
    auto window = std::make_unique<CVWindow>(name, w, h, 0, 0, 64, 64);
    window->set_position(x, y);
    return window;
}

// The sub-rectangles for states 0, 1 and 2 start at rows 0, 16 and 32 of a 64-pixel texture, so
// the first vertex's v tells which one is in use.
std::unique_ptr<CVButton> Button(const char* name, float x, float y) {
    auto button = std::make_unique<CVButton>(name, 20, 10, 0, 0, 64, 64, 0, 16, 0, 32);
    button->set_position(x, y);
    return button;
}

// Elements added later lie on top, so the button, added second, covers x 40..60 and y 40..50 of
// the window. ui_ owns both; back_ and button_ are plain pointers that are valid only while it
// keeps the elements.
class MouseTest : public InterfaceTest {
protected:
    MouseTest() {
        // back: 0..100 square; front: a button over its middle.
        back_ = ui_.add_element(Window("back", 0, 0, 100, 100));
        button_ = static_cast<CVButton*>(ui_.add_element(Button("front", 40, 40)));
        ui_.show(true);
    }
    // Sends one mouse command and runs one interface update, as a frame does.
    void frame(const char* command, const char* arguments) {
        // Without this the previous frame's messages would still be in the mailbox and break the
        // exact comparisons.
        g_commands.clear();
        g_commands.send("mouse", command, arguments, 0);
        // A failed ASSERT_EQ leaves only this helper; the calling test goes on.
        ASSERT_EQ(ui_.update(0.01f), S_OK);
    }
    CVInterface ui_;
    CVWindow* back_;
    CVButton* button_;
};

TEST_F(MouseTest, TopmostHitOnlyAndOverBeforeOut) {
    frame("move", "50,45");
    EXPECT_EQ(Messages("window"), Lines{"mouse_over front"});
    EXPECT_EQ(ui_.hovered(), button_);
    EXPECT_EQ(button_->state(), 1);

    frame("move", "10,10");
    // The point leaves the button but stays inside the window behind it. The newly hit element is
    // told first, then the one left.
    EXPECT_EQ(Messages("window"), (Lines{"mouse_over back", "mouse_out front"}));
    EXPECT_EQ(button_->state(), 0);

    // The right and bottom edges are outside (half-open rectangle).
    frame("move", "100,50");
    EXPECT_EQ(Messages("window"), Lines{"mouse_out back"});
    EXPECT_EQ(ui_.hovered(), nullptr);

    // Hidden or inactive elements are not hit.
    button_->set_visible(false);
    frame("move", "50,45");
    // The point that used to hit the button now falls through to the window behind it.
    EXPECT_EQ(Messages("window"), Lines{"mouse_over back"});
}

TEST_F(MouseTest, ButtonStatesAndSounds) {
    frame("move", "50,45");
    frame("move", "51,45"); // still over: no second "over" sound
    EXPECT_EQ(services_.played, Lines{"type.wav"});
    EXPECT_FLOAT_EQ(button_->vertices()[0].v, 16.0f / 64); // lit sub-rectangle

    frame("down", "0,51,45");
    EXPECT_EQ(Messages("window"), Lines{"mouse_down front"});
    EXPECT_EQ(button_->state(), 2);
    EXPECT_FLOAT_EQ(button_->vertices()[0].v, 32.0f / 64);

    frame("up", "0,51,45");
    EXPECT_EQ(Messages("window"), Lines{"mouse_up front"});
    EXPECT_EQ(button_->state(), 1);
    // The sound list is not cleared between frames, so this covers the test so far: one "over"
    // sound and one click.
    EXPECT_EQ(services_.played, (Lines{"type.wav", "select.wav"}));

    // A right-button release posts nothing but still lights the button and clicks.
    frame("down", "1,51,45");
    EXPECT_EQ(Messages("window"), Lines{"mouse_down front"});
    frame("up", "1,51,45");
    EXPECT_EQ(Messages("window"), Lines{});
    EXPECT_EQ(button_->state(), 1);
    EXPECT_EQ(services_.played.back(), "select.wav");
}

TEST_F(MouseTest, HiddenStateAndBlockedInput) {
    frame("move", "50,45");
    ui_.set_state_name("hidden");
    frame("move", "10,10"); // ignored: the button stays hovered
    EXPECT_EQ(Messages("window"), Lines{});
    EXPECT_EQ(ui_.hovered(), button_);
    frame("down", "0,10,10");
    EXPECT_EQ(Messages("window"), Lines{});
    frame("up", "0,10,10"); // a release still reaches the hovered element
    // The point 10,10 lies over the back window, yet the message names front: a release goes to
    // the hovered element, not to the one under the pointer.
    EXPECT_EQ(Messages("window"), Lines{"mouse_up front"});

    // The state name goes back to normal first, so that the blocking below comes from show(false)
    // alone.
    ui_.set_state_name("normal");
    ui_.show(false); // blocks input and leaves the hovered element
    EXPECT_EQ(ui_.hovered(), nullptr);
    EXPECT_EQ(button_->state(), 0);
    frame("move", "50,45");
    EXPECT_EQ(Messages("window"), Lines{});
    EXPECT_EQ(ui_.hovered(), nullptr);
}

// Switching an element off does not end its hover. State 1 is left over from the move, and neither
// the press nor the release changes it.
TEST_F(MouseTest, InactiveHoveredElementGetsNoPresses) {
    frame("move", "50,45");
    button_->set_active(false);
    frame("down", "0,50,45");
    frame("up", "0,50,45");
    EXPECT_EQ(Messages("window"), Lines{});
    EXPECT_EQ(button_->state(), 1);
}

TEST_F(MouseTest, CursorFollowsAndIsDrawnLast) {
    auto owned_arrow = Window("normal", 0, 0, 8, 8);
    // The raw pointer is taken before the move, because owned_arrow is null afterwards.
    CVWindow* arrow = owned_arrow.get();
    ASSERT_TRUE(ui_.add_cursor(std::move(owned_arrow)));
    // A second cursor of the same name is refused.
    EXPECT_FALSE(ui_.add_cursor(Window("normal", 0, 0, 1, 1)));
    ui_.set_current_cursor(arrow);
    frame("move", "7,9");
    EXPECT_EQ(arrow->x(), 7);
    EXPECT_EQ(arrow->y(), 9);
    EXPECT_EQ(services_.drawn, (Lines{"back:", "front:", "normal:"}));
}

// Empty arguments mean the point 0,0 and button 0. That point hits the back window because the
// left and top edges belong to the rectangle.
TEST_F(MouseTest, ArgumentsMissingReadAsZero) {
    frame("move", "");
    EXPECT_EQ(Messages("window"), Lines{"mouse_over back"});
    frame("down", "");
    EXPECT_EQ(Messages("window"), Lines{"mouse_down back"});
}

// Without set_unscaled the interface scale leaves the quad alone. Corners run clockwise from the
// top left and are shifted by half a pixel: 10 - 0.5 = 9.5 and 10 + 20 - 0.5 = 29.5. Texture
// coordinates are pixels over texture size: 8 / 32 = 0.25 and (8 + 20) / 32 = 0.875.
TEST_F(InterfaceTest, QuadBuilding) {
    set_scale(2, 4);
    CVWindow w("w", 20, 10, 8, 4, 32, 16);
    w.set_position(10, 40);
    struct Corner {
        float x, y, u, v;
    } expected[] = {{9.5f, 39.5f, 0.25f, 0.25f},
                    {29.5f, 39.5f, 0.875f, 0.25f},
                    {29.5f, 49.5f, 0.875f, 0.875f},
                    {9.5f, 49.5f, 0.25f, 0.875f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(w.vertices()[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(w.vertices()[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(w.vertices()[i].u, expected[i].u) << i;
        EXPECT_FLOAT_EQ(w.vertices()[i].v, expected[i].v) << i;
        EXPECT_EQ(w.vertices()[i].z, 1);
        EXPECT_EQ(w.vertices()[i].rhw, 1);
        EXPECT_EQ(w.vertices()[i].diffuse, 0xFFFFFFFFu);
    }
    // Two triangles that share the diagonal from the top-left to the bottom-right corner.
    EXPECT_EQ(w.indices(), (std::vector<std::uint16_t>{0, 2, 1, 0, 3, 2}));

    // Unscaled: positions and sizes divided by the interface scale; the size
    // factor grows the quad but not the hit rectangle.
    w.set_unscaled(true);
    w.set_size_factor(2);
    w.set_position(10, 40);
    // Left edge: 10 / 2 - 0.5 = 4.5. Right edge, with the doubled width: (10 + 20 * 2) / 2 - 0.5 =
    // 24.5.
    EXPECT_FLOAT_EQ(w.vertices()[0].x, 4.5f);
    EXPECT_FLOAT_EQ(w.vertices()[0].y, 9.5f);
    EXPECT_FLOAT_EQ(w.vertices()[2].x, 24.5f);
    EXPECT_FLOAT_EQ(w.vertices()[2].y, 14.5f);
    // The hit rectangle keeps the undivided values, x 10..30 and y 40..50, and leaves out its
    // right edge.
    EXPECT_TRUE(w.contains(29.9f, 49.9f));
    EXPECT_FALSE(w.contains(30, 45));
}

// Dividing by a texture size of 0 would give infinite coordinates; the far corner has to come out
// as 1 instead.
TEST_F(InterfaceTest, MissingTextureSizeShowsTheWholeTexture) {
    CVWindow w("w", 20, 10, 5, 5, 0, 0);
    w.set_position(0, 0);
    for (const auto& v : w.vertices()) {
        EXPECT_TRUE(std::isfinite(v.u) && std::isfinite(v.v));
    }
    EXPECT_EQ(w.vertices()[2].u, 1);
    EXPECT_EQ(w.vertices()[2].v, 1);
}

TEST_F(InterfaceTest, RotationIsAbsoluteAboutTheCentre) {
    CVWindow w("w", 20, 10, 0, 0, 20, 10);
    w.set_position(100, 100);
    w.set_rotation(true, static_cast<float>(M_PI)); // half a turn per second
    ASSERT_EQ(w.update(0.5f), S_OK);
    // A quarter turn about (110, 105): the top-left corner (99.5, 99.5) goes to
    // (115.5, 94.5).
    EXPECT_NEAR(w.vertices()[0].x, 115.5f, 1e-4);
    EXPECT_NEAR(w.vertices()[0].y, 94.5f, 1e-4);
    ASSERT_EQ(w.update(0.5f), S_OK); // half a turn in total, not three quarters
    // The corner's offset from the centre is (-10.5, -5.5), and half a turn makes it (10.5, 5.5).
    // Turning the already turned vertices by the total angle would give three quarters.
    EXPECT_NEAR(w.vertices()[0].x, 120.5f, 1e-4);
    EXPECT_NEAR(w.vertices()[0].y, 110.5f, 1e-4);
}

TEST_F(InterfaceTest, VertexEffectAppliesToTheBuiltQuad) {
    CVWindow w("w", 20, 10, 0, 0, 20, 10);
    w.set_position(0, 0);
    auto effect = std::make_unique<CVMovingTexEffect>(0.25f, 0);
    w.set_vertex_effect(std::move(effect));
    ASSERT_EQ(w.update(1), S_OK);
    ASSERT_EQ(w.update(1), S_OK);
    // Offsets accumulate in the effect, not in the vertices: 0.5 after two seconds.
    EXPECT_FLOAT_EQ(w.vertices()[0].u, 0.5f);
    // The right edge starts at 20 / 20 = 1, and the offset takes it past 1 without wrapping.
    EXPECT_FLOAT_EQ(w.vertices()[1].u, 1.5f);
}

// Three updates leave two draw records: the fallback while the texture list is empty, then the
// first of the two textures. The hidden window still returns S_OK but draws nothing.
TEST_F(InterfaceTest, DrawnWithTheFirstTextureOrTheFallback) {
    CVWindow w("w", 1, 1, 0, 0, 1, 1);
    w.set_fallback_texture("white.tga");
    ASSERT_EQ(w.update(0), S_OK);
    w.textures() = {"a.tga", "b.tga"};
    ASSERT_EQ(w.update(0), S_OK);
    w.set_visible(false);
    ASSERT_EQ(w.update(0), S_OK);
    EXPECT_EQ(services_.drawn, (std::vector<std::string>{"w:white.tga", "w:a.tga"}));
}

} // namespace
