/*
 * Uploads a picture as a texture without smaller mip levels and clears the window's frame with
 * plain OpenGL calls.
 */
#include "Velox/render/VPicture.h"

#include <epoxy/gl.h>

bool CVPicture::upload(int width, int height, const std::uint32_t* pixels) {
    // Released before the arguments are checked, so a refused upload leaves no picture instead of
    // the old one.
    release();
    if (width <= 0 || height <= 0 || !pixels)
        return false;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // With level 0 alone, the default mipmapped minifying filter would leave the texture
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    texture_ = texture;
    return true;
}

void CVPicture::release() {
    if (texture_) {
        GLuint texture = texture_;
        glDeleteTextures(1, &texture);
        texture_ = 0;
    }
}

void VClearFrame(int width, int height, float red, float green, float blue) {
    glViewport(0, 0, width, height);
    glClearColor(red, green, blue, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}
