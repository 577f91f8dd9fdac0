#pragma once

#include <GL/glew.h>

#include <string>

#include "vek/object.h"

namespace vek {

class Bitmap;

class ITexture : public Object {
public:
    ~ITexture() override = default;
    virtual bool create(const Bitmap& bitmap) = 0;
    virtual bool load(const std::string& fileName) = 0;
    virtual void unload() = 0;
    virtual void bind() = 0;
    virtual void unbind() = 0;
    virtual bool isEmpty() = 0;
};

// 2D texture made from a bitmap. Bitmaps narrower than 16 pixels are refused.
class Texture : public ITexture {
public:
    Texture();
    // Loads the picture; one that cannot be loaded leaves an empty texture.
    explicit Texture(const std::string& fileName);
    ~Texture() override;

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    bool create(const Bitmap& bitmap) override;
    bool load(const std::string& fileName) override;
    void unload() override;
    // Binds the texture with the member parameters (texture 0 when empty).
    void bind() override;
    void unbind() override;
    bool isEmpty() override { return name == 0; }

    void setDefaults();
    void applyParameters();

    GLuint getName() const { return name; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }

    GLint internalFormat;
    GLint wrapS, wrapT;
    GLint magFilter, minFilter;
    GLint envMode;

private:
    GLuint name = 0;
    int width = 0;
    int height = 0;
};

} // namespace vek
