/*
 * Checks frame buffer objects and textures against the state GL itself reports. The frame buffer
 * tests cover rounding of the size, nested binding with the viewport that belongs to each level,
 * and re-initialising at another size. The texture test goes from bitmaps in memory to a picture
 * file and ends with a file that does not exist. All of them share one GL context, so settings
 * changed for a test are put back before it ends.
 */
#include <gtest/gtest.h>

#include "gl_window.h"
#include "vek/bitmap.h"
#include "vek/fbo.h"
#include "vek/glstate.h"
#include "vek/texture.h"

using namespace vek;

namespace {

// Reads the size of mipmap level 0 from GL and leaves no texture bound to GL_TEXTURE_2D.
GLint textureSize(GLuint texture, GLenum which)
{
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
}

GLint boundFramebuffer()
{
    GLint b = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &b);
    return b;
}

} // namespace

class FboTextureTest : public GLTest {};

TEST_F(FboTextureTest, AllocationWithoutNonPowerOfTwo)
{
    // The setting is static and outlives the object, so it is put back to -1 right after the
    // constructor has used it. With 0, each side is rounded up to a power of two: 640 becomes 1024
    // and 480 becomes 512, while the requested size is kept separately.
    FrameBufferObject::forceNonPowerOfTwo(0);
    FrameBufferObject fbo(640, 480, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    FrameBufferObject::forceNonPowerOfTwo(-1);
    EXPECT_EQ(fbo.getWidth(), 1024);
    EXPECT_EQ(fbo.getHeight(), 512);
    EXPECT_EQ(fbo.getRequestedWidth(), 640);
    EXPECT_EQ(fbo.getRequestedHeight(), 480);
    ASSERT_NE(fbo.getTexture(), 0u);
    EXPECT_EQ(textureSize(fbo.getTexture(), GL_TEXTURE_WIDTH), 1024);
    EXPECT_EQ(textureSize(fbo.getTexture(), GL_TEXTURE_HEIGHT), 512);
    EXPECT_NE(fbo.getDepthBuffer(), 0u);
    EXPECT_EQ(boundFramebuffer(), 0);
}

TEST_F(FboTextureTest, RendersAndRestoresNestedBindings)
{
    FrameBufferObject outer(128, 64, GL_COLOR_BUFFER_BIT);
    FrameBufferObject inner(32, 32, GL_COLOR_BUFFER_BIT);
    // A known viewport for the last unbind to restore.
    glViewport(0, 0, 640, 480);
    outer.bind();
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    inner.bind();
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(inner.getFramebuffer()));
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Unbinding must return to the outer buffer and its 128 x 64 viewport, not to the window's.
    inner.unbind();
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(outer.getFramebuffer()));
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 128);
    EXPECT_EQ(vp[3], 64);
    unsigned char px[4] = {};
    // Red without blue shows that the inner buffer's blue clear did not reach the outer one.
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[2], 0);
    outer.unbind();
    EXPECT_EQ(boundFramebuffer(), 0);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 640);
    EXPECT_EQ(vp[3], 480);
    glClearColor(0, 0, 0, 0);

    // Re-initialising replaces the GL objects instead of leaking them.
    const GLuint oldTexture = outer.getTexture();
    // The new size reaches the GL texture through the initialize call that follows.
    outer.setSize(256, 256);
    outer.initialize(GL_COLOR_BUFFER_BIT);
    EXPECT_FALSE(glIsTexture(oldTexture));
    EXPECT_EQ(textureSize(outer.getTexture(), GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(takeError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FboTextureTest, TextureFromBitmap)
{
    // A width of 15 is refused and leaves the texture empty; 16 x 1 is accepted.
    Bitmap narrow(15, 16), thin(16, 1);
    Texture t;
    EXPECT_FALSE(t.create(narrow));
    EXPECT_TRUE(t.isEmpty());
    ASSERT_TRUE(t.create(thin));
    const GLuint first = t.getName();
    EXPECT_EQ(t.getWidth(), 16);
    EXPECT_EQ(t.getHeight(), 1);
    ASSERT_TRUE(t.create(Bitmap(32, 32)));
    // GL may hand out a freed name again, so the old name may still be a texture only if it is
    // also the new one.
    EXPECT_FALSE(glIsTexture(first) && first != t.getName());

    // Through a picture file.
    Bitmap picture(16, 16);
    // Red depends on x alone, so the check further down holds whichever way up the rows are
    // stored: texel 3 of a row has red 3 * 16 = 48.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            picture(x, y) = Pixel(static_cast<unsigned char>(x * 16), 0, 200, 255);
    const std::string path = scratchDir() + "/picture.png";
    ASSERT_TRUE(picture.save(path));
    Texture fromFile(path);
    ASSERT_FALSE(fromFile.isEmpty());
    EXPECT_EQ(fromFile.getWidth(), 16);
    fromFile.bind();
    GLint bound = 0, env = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(bound, static_cast<GLint>(fromFile.getName()));
    EXPECT_EQ(env, GL_MODULATE);
    unsigned char texel[16 * 16 * 4];
    // A row is 16 * 4 = 64 bytes, a multiple of GL's default pack alignment of 4, so there is no
    // padding between rows.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(texel[4 * 3], 48);
    EXPECT_EQ(texel[4 * 3 + 2], 200);
    fromFile.unbind();

    Texture missing(scratchDir() + "/none.png");
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(missing.getWidth(), 0);
    // Binding an empty texture must leave name 0 bound and raise no GL error.
    missing.bind();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(takeError(), static_cast<GLenum>(GL_NO_ERROR));
}
