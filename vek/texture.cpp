/*
 * Uploads a Bitmap's RGBA pixels to a 2D OpenGL texture and binds it for drawing. A file passes
 * through a temporary Bitmap into create(), which replaces the previous GL object; bind() then
 * applies the settings held in the public members. A name of 0 means there is no texture.
 */
#include "vek/texture.h"

#include "vek/bitmap.h"
#include "vek/glstate.h"

namespace vek {

Texture::Texture()
{
    setDefaults();
}

Texture::Texture(const std::string& fileName)
{
    // Has to run before create(), which reads internalFormat.
    setDefaults();
    Bitmap bitmap;
    bitmap.load(fileName);
    create(bitmap);
}

Texture::~Texture()
{
    unload();
}

void Texture::setDefaults()
{
    internalFormat = GL_RGBA;
    wrapS = wrapT = GL_CLAMP_TO_EDGE;
    magFilter = minFilter = GL_LINEAR;
    envMode = GL_MODULATE;
}

bool Texture::create(const Bitmap& bitmap)
{
    unload();
    // unload() has already run, so a refused bitmap leaves the texture empty instead of keeping
    // the old picture.
    if (bitmap.getWidth() < 16 || !hasGLContext())
        return false;
    glGenTextures(1, &name);
    if (name == 0)
        return false;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only level 0 is uploaded. GL's default minifying filter needs mipmaps, and without this the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, static_cast<GLsizei>(bitmap.getWidth()),
                 static_cast<GLsizei>(bitmap.getHeight()), 0, GL_RGBA, GL_UNSIGNED_BYTE, bitmap.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    width = static_cast<int>(bitmap.getWidth());
    height = static_cast<int>(bitmap.getHeight());
    return true;
}

bool Texture::load(const std::string& fileName)
{
    Bitmap bitmap;
    if (!bitmap.load(fileName))
        return false;
    return create(bitmap);
}

void Texture::unload()
{
    if (name != 0) {
        // Without a context the name is dropped with no GL call.
        if (hasGLContext())
            glDeleteTextures(1, &name);
        name = 0;
    }
}

void Texture::bind()
{
    if (!hasGLContext())
        return;
    if (name == 0) {
        glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    applyParameters();
}

void Texture::unbind()
{
    if (hasGLContext())
        glBindTexture(GL_TEXTURE_2D, 0);
}

// Acts on whatever texture is bound, so bind() calls it last. The glTexEnv settings belong to the
// active texture unit, not to the texture object.
void Texture::applyParameters()
{
    static const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);
}

} // namespace vek
