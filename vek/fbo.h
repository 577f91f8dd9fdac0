#pragma once

#include <GL/glew.h>

#include "vek/object.h"

namespace vek {

// Off-screen render target: a colour texture and an optional depth buffer.
class FrameBufferObject : public Object {
public:
    // flags: GL_COLOR_BUFFER_BIT and/or GL_DEPTH_BUFFER_BIT.
    FrameBufferObject(int width, int height, GLbitfield flags);
    ~FrameBufferObject() override;

    FrameBufferObject(const FrameBufferObject&) = delete;
    FrameBufferObject& operator=(const FrameBufferObject&) = delete;

    // (Re)creates the GL objects for the current size; without
    // non-power-of-two textures each side is rounded up to a power of two
    // of at least 16.
    void initialize(GLbitfield flags);
    // Size for the next initialize.
    void setSize(int w, int h)
    {
        width = w;
        height = h;
    }

    // Saves the current framebuffer and viewport, then renders into this one.
    void bind();
    void unbind();

    GLuint getTexture() const { return colorTexture; }
    GLuint getFramebuffer() const { return framebuffer; }
    GLuint getDepthBuffer() const { return depthBuffer; }
    int getWidth() const { return width; }   // allocated
    int getHeight() const { return height; } // allocated
    int getRequestedWidth() const { return requestedWidth; }
    int getRequestedHeight() const { return requestedHeight; }
    // A second texture owned by this object (deleted with it).
    GLuint getSecondTexture() const { return secondTexture; }
    void setSecondTexture(GLuint t) { secondTexture = t; }

    // Allocated length of a side.
    static int allocationSize(int requested, bool nonPowerOfTwo);
    // Whether non-power-of-two textures are used: detected from GL unless
    // forced (-1 detect, 0 absent, 1 present).
    static bool hasNonPowerOfTwo();
    static void forceNonPowerOfTwo(int mode);

private:
    void release();

    GLuint framebuffer = 0;
    GLuint colorTexture = 0;
    GLuint secondTexture = 0;
    GLuint depthBuffer = 0;
    int width;
    int height;
    int requestedWidth = 0;
    int requestedHeight = 0;
    GLint savedViewport[4] = {0, 0, 0, 0};
    GLint savedViewportCopy[4] = {0, 0, 0, 0};
    GLint savedFramebuffer = 0;
};

} // namespace vek
