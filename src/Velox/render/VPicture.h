// Drawing helpers for a window whose interface is drawn by a library with its
// own OpenGL back end (the launcher's Dear ImGui window), so that the code
// around that library makes no GL call itself.
//
// Everything here needs the window's context current: create, replace and
// destroy a picture, and clear a frame, while it is.
#pragma once

#include <cstdint>

// A picture uploaded once as a linearly filtered RGBA texture, for the
// library's image widgets.
class CVPicture {
public:
    CVPicture() = default;
    ~CVPicture() { release(); }
    CVPicture(const CVPicture&) = delete;
    CVPicture& operator=(const CVPicture&) = delete;

    // Replaces the picture with `width` x `height` pixels, row by row from the
    // top, one std::uint32_t per pixel with red in the lowest byte. False, and no
    // picture, when a size is not positive or there are no pixels.
    bool upload(int width, int height, const std::uint32_t* pixels);
    void release();
    // The texture as the library takes it (its texture id); 0 without a picture.
    std::uintptr_t handle() const { return texture_; }

private:
    unsigned texture_ = 0;
};

// Starts a frame: the viewport covers `width` x `height` pixels of the window,
// cleared to the colour.
void VClearFrame(int width, int height, float red, float green, float blue);
