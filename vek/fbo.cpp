/*
 * Creates an off-screen render target and redirects drawing into it between bind and unbind.
 * Creation first settles the allocated size, then makes GL objects only if a context and the
 * framebuffer extension are present, so the sizes and the viewport copy in viewState() work
 * without GL. An object holds one set of saved values, so bind must be followed by unbind before
 * the same object is bound again.
 */
#include "vek/fbo.h"

#include "vek/glstate.h"

namespace vek {

namespace {
int nonPowerOfTwoMode = -1;
}

int FrameBufferObject::allocationSize(int requested, bool nonPowerOfTwo)
{
    if (nonPowerOfTwo)
        return requested;
    // Doubles from 16 until the request fits: 100 passes 32 and 64 and gives 128, while zero or a
    // negative request gives 16. The 1 << 30 limit stops the shift before it overflows int.
    int size = 16;
    while (size < requested && size < (1 << 30))
        size <<= 1;
    return size;
}

bool FrameBufferObject::hasNonPowerOfTwo()
{
    if (nonPowerOfTwoMode >= 0)
        return nonPowerOfTwoMode != 0;
    return hasGLContext() && glewIsSupported("GL_ARB_texture_non_power_of_two");
}

void FrameBufferObject::forceNonPowerOfTwo(int mode)
{
    nonPowerOfTwoMode = mode < 0 ? -1 : (mode != 0 ? 1 : 0);
}

FrameBufferObject::FrameBufferObject(int w, int h, GLbitfield flags) : width(w), height(h)
{
    initialize(flags);
}

FrameBufferObject::~FrameBufferObject()
{
    release();
}

void FrameBufferObject::release()
{
    const bool gl = hasGLContext();
    if (gl && depthBuffer && glDeleteRenderbuffersEXT)
        glDeleteRenderbuffersEXT(1, &depthBuffer);
    if (gl && colorTexture)
        glDeleteTextures(1, &colorTexture);
    if (gl && secondTexture)
        glDeleteTextures(1, &secondTexture);
    if (gl && framebuffer && glDeleteFramebuffersEXT)
        glDeleteFramebuffersEXT(1, &framebuffer);
    depthBuffer = colorTexture = secondTexture = framebuffer = 0;
}

void FrameBufferObject::initialize(GLbitfield flags)
{
    // A repeated initialisation replaces the earlier GL objects.
    const GLuint keepSecond = secondTexture;
    // Hidden from release(), which would delete it; the second texture thus survives a rebuild.
    secondTexture = 0;
    release();
    secondTexture = keepSecond;

    // Recorded before the rounding below overwrites width and height.
    requestedWidth = width;
    requestedHeight = height;
    const bool npot = hasNonPowerOfTwo();
    width = allocationSize(width, npot);
    height = allocationSize(height, npot);

    if (!hasGLContext() || !glGenFramebuffersEXT)
        return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (flags & GL_COLOR_BUFFER_BIT) {
        glGenTextures(1, &colorTexture);
        glBindTexture(GL_TEXTURE_2D, colorTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Only level 0 exists, and GL's default minifying filter expects mipmaps, which would
        // leave the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    if (flags & GL_COLOR_BUFFER_BIT)
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colorTexture, 0);
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glGenRenderbuffersEXT(1, &depthBuffer);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBuffer);
        // EXT_framebuffer_object needs attachments of equal size, so the depth buffer takes the
        // same allocated sides.
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depthBuffer);
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

void FrameBufferObject::bind()
{
    GLint* copy = viewState().viewport;
    for (int i = 0; i < 4; ++i)
        savedViewport[i] = savedViewportCopy[i] = copy[i];
    const bool gl = hasGLContext() && glBindFramebufferEXT;
    if (gl) {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &savedFramebuffer);
        // GL's real viewport may differ from the copy, so it replaces only savedViewport, and
        // unbind restores each side from its own array.
        glGetIntegerv(GL_VIEWPORT, savedViewport);
    }
    copy[0] = copy[1] = 0;
    copy[2] = width;
    copy[3] = height;
    if (gl) {
        glViewport(0, 0, width, height);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    }
}

void FrameBufferObject::unbind()
{
    GLint* copy = viewState().viewport;
    for (int i = 0; i < 4; ++i)
        copy[i] = savedViewportCopy[i];
    if (hasGLContext() && glBindFramebufferEXT) {
        // Returns to the framebuffer that bind found, not to 0, so different objects can be
        // nested.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(savedFramebuffer));
        glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    }
}

} // namespace vek
