/*
 * Holds vertex data in a GL buffer or in client memory behind one interface, so that callers fill
 * and draw both alike. The settings given to setResourceConfig decide between the two when an
 * object is built. The calling order is map, write, unmap, and later bind, draw, unbind.
 * makeBoxVertices supplies box corners in the GL_N3F_V3F layout.
 */
#include "game/frame/draw/vertexbuffer.h"

#include <stdexcept>

#include "game/frame/config/config.h"

namespace strivalon {

namespace {

// The settings record with its defaults, for processes that never set one.
class DefaultConfig : public IConfig {
public:
    bool save() override { return false; }
    void load() override {}
    std::mutex& getData() override { return lock; }
};

// Not owned: the settings object must outlive its use here, or be replaced by null, which brings
// back the defaults.
const IConfig* currentConfig = nullptr;

bool knownFormat(GLenum f)
{
    return f == GL_V2F || f == GL_V3F || f == GL_N3F_V3F || f == GL_T2F_V3F || f == GL_T2F_N3F_V3F;
}

} // namespace

void setResourceConfig(const IConfig* config) { currentConfig = config; }

const IConfig& resourceConfig()
{
    static const DefaultConfig defaults;
    return currentConfig ? *currentConfig : defaults;
}

VertexBufferObject::VertexBufferObject(int32_t count, GLenum format, int32_t stride, GLenum usage)
    : stride_(stride), count_(count), format_(format), usage_(usage)
{
    // Settled once per object; a later change of the setting does not move existing vertices.
    // getUsage then reports 0 rather than the requested usage.
    if (!resourceConfig().vertexBuffer) usage_ = 0;
    // The check comes before any GL call, because the destructor does not run when a constructor
    // throws and a buffer made earlier would leak. A count of 0 is accepted.
    if (!knownFormat(format) || count < 0 || stride <= 0)
        throw std::runtime_error("VertexBufferObject::VertexBufferObject()");
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(stride);
    if (usage_ != 0) {
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        // The buffer's contents are undefined until written through map, while the memory variant
        // starts zeroed.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, usage_);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        client_.assign(bytes, 0);
    }
}

VertexBufferObject::~VertexBufferObject()
{
    if (buffer_) glDeleteBuffers(1, &buffer_);
}

void VertexBufferObject::bind()
{
    if (buffer_) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        // With a buffer bound, the null pointer means offset 0 in that buffer, so the binding has
        // to come first.
        glInterleavedArrays(format_, stride_, nullptr);
    } else {
        // A real address works only with no array buffer bound; otherwise GL would take it as an
        // offset.
        glInterleavedArrays(format_, stride_, client_.data());
    }
}

void VertexBufferObject::unbind()
{
    if (buffer_) glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void* VertexBufferObject::map()
{
    if (!buffer_) return client_.data();
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // The buffer stays bound until unmap. The mapping is write-only, and glMapBuffer returns null
    // on failure.
    return glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
}

void VertexBufferObject::unmap()
{
    if (!buffer_) return;
    glUnmapBuffer(GL_ARRAY_BUFFER);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Draws from whatever arrays are set, so bind must come first. In GL_QUADS mode a count of 24
// makes six faces.
void VertexBufferObject::draw() { glDrawArrays(mode_, 0, count_); }

const float* makeBoxVertices(const vek::Box& box)
{
    static float v[24 * 6];
    const float X = box.max.x, Y = box.max.y, Z = box.max.z;
    const float x = box.min.x, y = box.min.y, z = box.min.z;
    // Each row is a normal and four corners, capitals for the maximum and small letters for the
    // minimum. The corners run counter-clockwise seen from outside, GL's default front face;
    // reordering them would turn the face round.
    const float faces[6][3 + 12] = {
        {1, 0, 0, X, Y, Z, X, y, Z, X, y, z, X, Y, z},
        {-1, 0, 0, x, Y, Z, x, Y, z, x, y, z, x, y, Z},
        {0, 1, 0, X, Y, Z, X, Y, z, x, Y, z, x, Y, Z},
        {0, -1, 0, X, y, Z, x, y, Z, x, y, z, X, y, z},
        {0, 0, 1, X, Y, Z, x, Y, Z, x, y, Z, X, y, Z},
        {0, 0, -1, X, Y, z, X, y, z, x, y, z, x, Y, z},
    };
    float* out = v;
    for (const auto& f : faces)
        for (int k = 0; k < 4; ++k) {
            out[0] = f[0];
            out[1] = f[1];
            out[2] = f[2];
            out[3] = f[3 + 3 * k];
            out[4] = f[4 + 3 * k];
            out[5] = f[5 + 3 * k];
            out += 6;
        }
    return v;
}

} // namespace strivalon
