// Interleaved vertex arrays, in a GL buffer object or in ordinary memory.
#pragma once
#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "game/objects/refcounter.h"
#include "vek/box.h"

namespace strivalon {

class IConfig;

class IVertexBufferObject {
public:
    virtual ~IVertexBufferObject() = default;
    virtual void bind() = 0;
    virtual void unbind() = 0;
    virtual void* map() = 0;
    virtual void unmap() = 0;
    virtual void draw() = 0;
};

class VertexBufferObject : public IVertexBufferObject, public RefCounter {
public:
    // Formats GL_V2F, GL_V3F, GL_N3F_V3F, GL_T2F_V3F and GL_T2F_N3F_V3F; any
    // other throws. Usage 0, or the vertex-buffer setting off, keeps the
    // vertices in memory.
    VertexBufferObject(int32_t count, GLenum format, int32_t stride, GLenum usage);
    ~VertexBufferObject() override;

    VertexBufferObject(const VertexBufferObject&) = delete;
    VertexBufferObject& operator=(const VertexBufferObject&) = delete;

    void bind() override;
    void unbind() override;
    void* map() override;
    void unmap() override;
    void draw() override;

    GLuint getBuffer() const { return buffer_; }
    int32_t getStride() const { return stride_; }
    int32_t getCount() const { return count_; }
    GLenum getMode() const { return mode_; }
    GLenum getFormat() const { return format_; }
    GLenum getUsage() const { return usage_; }
    bool inMemory() const { return buffer_ == 0; }

private:
    GLuint buffer_ = 0;
    int32_t stride_;
    int32_t count_;
    GLenum mode_ = GL_QUADS;
    GLenum format_;
    GLenum usage_;
    std::vector<unsigned char> client_;
};

// The 24 vertices (normal, position; 6 floats each) of a box, four per face in
// the order +x, -x, +y, -y, +z, -z. The array is shared: valid until the next call.
const float* makeBoxVertices(const vek::Box& box);

// The settings the store and its models read (vertex buffers, textures of
// any size). The application sets it at start-up; unset, the defaults of the
// settings record apply.
void setResourceConfig(const IConfig* config);
const IConfig& resourceConfig();

} // namespace strivalon
