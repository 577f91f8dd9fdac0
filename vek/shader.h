#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

#include "vek/object.h"

namespace vek {

// GLSL shader read from a file and compiled at construction. Compile
// failures throw std::runtime_error; other problems are written to stderr.
class ShaderObject : public Object {
public:
    ShaderObject(const std::string& fileName, GLenum type);
    ~ShaderObject() override;

    ShaderObject(const ShaderObject&) = delete;
    ShaderObject& operator=(const ShaderObject&) = delete;

    // False when there is no shader object; throws when compiling fails.
    bool compile();

    GLhandleARB getHandle() const { return handle; }
    const std::string& getFileName() const { return fileName; }
    const std::string& getSource() const { return source; }
    bool isCompiled() const { return compiled; }

private:
    GLhandleARB handle = 0;
    std::string fileName;
    std::string source;
    bool compiled = false;
};

class VertexShader : public ShaderObject {
public:
    explicit VertexShader(const std::string& fileName) : ShaderObject(fileName, GL_VERTEX_SHADER_ARB) {}
};

class FragmentShader : public ShaderObject {
public:
    explicit FragmentShader(const std::string& fileName) : ShaderObject(fileName, GL_FRAGMENT_SHADER_ARB) {}
};

class ProgramObject : public Object {
public:
    ProgramObject();
    ~ProgramObject() override;

    ProgramObject(const ProgramObject&) = delete;
    ProgramObject& operator=(const ProgramObject&) = delete;

    void attach(const Ref<ShaderObject>& shader);
    // False when there is no program object; throws when linking fails.
    bool link();
    void use();
    // Back to fixed-function drawing.
    static void unuse();
    // -1 (reported on stderr) when the program has no such uniform.
    GLint getUniformLocation(const std::string& name);

    GLhandleARB getHandle() const { return handle; }

private:
    GLhandleARB handle = 0;
    std::vector<Ref<ShaderObject>> shaders;
};

} // namespace vek
