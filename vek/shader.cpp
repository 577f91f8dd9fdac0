/*
 * Turns GLSL source files into shader objects and links them into programs through the ARB shader
 * calls. A shader is created, loaded and compiled by its constructor; a program collects shaders
 * with attach(), then link() and use() follow in that order. Both classes test for a context and
 * the functions they need before calling GL, so without them the handle stays 0 and GL is left
 * alone. Compile and link failures throw with the GL log.
 */
#include "vek/shader.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "vek/glstate.h"

namespace vek {

namespace {

// GLEW fills in these function pointers and leaves them null where the driver lacks them. Linking
// and other program calls are not covered, so their users test those pointers as well.
bool shadersAvailable()
{
    return hasGLContext() && glCreateShaderObjectARB && glShaderSourceARB && glCompileShaderARB
        && glGetObjectParameterivARB && glGetInfoLogARB && glDeleteObjectARB;
}

// Errors left by earlier, unrelated calls must not be taken for this call's.
void drainErrors()
{
    // The bound keeps the loop finite should glGetError() go on reporting an error.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

std::string infoLog(GLhandleARB object)
{
    GLint length = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length <= 0)
        return std::string();
    std::string log(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glGetInfoLogARB(object, length, &written, &log[0]);
    // The queried length counts the terminating null, written does not: for the log "bad" they are
    // 4 and 3, and the resize drops the extra byte.
    log.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return log;
}

} // namespace

ShaderObject::ShaderObject(const std::string& name, GLenum type) : fileName(name)
{
    const bool gl = shadersAvailable();
    // Starts as an error so that a missing context is reported by the same message as a failed
    // creation.
    GLenum error = GL_INVALID_OPERATION;
    if (gl) {
        drainErrors();
        handle = glCreateShaderObjectARB(type);
        error = glGetError();
    }
    if (error != GL_NO_ERROR)
        std::cerr << "ShaderObject::ShaderObject(): cannot create shader object: " << fileName << "\n";

    std::ifstream in(fileName.c_str(), std::ios::in | std::ios::binary);
    if (!in) {
        std::cerr << "ShaderObject::ShaderObject(): cannot open file: " << fileName << "\n";
    } else {
        std::ostringstream text;
        text << in.rdbuf();
        source = text.str();
    }

    // A file that could not be opened leaves source empty, and that empty text is still handed
    // over and compiled.
    if (gl && handle) {
        const GLcharARB* text = source.c_str();
        const GLint length = static_cast<GLint>(source.size());
        drainErrors();
        glShaderSourceARB(handle, 1, &text, &length);
        if (glGetError() != GL_NO_ERROR)
            std::cerr << "ShaderObject::ShaderObject(): cannot set shader source: " << fileName << "\n";
    }
    compile();
}

ShaderObject::~ShaderObject()
{
    if (handle && shadersAvailable())
        glDeleteObjectARB(handle);
}

bool ShaderObject::compile()
{
    if (handle == 0 || !shadersAvailable())
        return false;
    drainErrors();
    glCompileShaderARB(handle);
    const GLenum error = glGetError();
    GLint status = 0;
    glGetObjectParameterivARB(handle, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    if (error != GL_NO_ERROR || status == 0)
        throw std::runtime_error("ShaderObject::compile(): cannot compile shader: " + fileName + "\n"
                                 + infoLog(handle));
    compiled = true;
    return true;
}

ProgramObject::ProgramObject()
{
    if (shadersAvailable() && glCreateProgramObjectARB)
        handle = glCreateProgramObjectARB();
}

ProgramObject::~ProgramObject()
{
    // Drops this program's references first. GL only flags a shader deleted while attached, and
    // frees it once the program goes.
    shaders.clear();
    if (handle && shadersAvailable())
        glDeleteObjectARB(handle);
}

void ProgramObject::attach(const Ref<ShaderObject>& shader)
{
    if (!shader)
        return;
    if (handle && shadersAvailable() && glAttachObjectARB)
        glAttachObjectARB(handle, shader->getHandle());
    shaders.push_back(shader);
}

bool ProgramObject::link()
{
    if (handle == 0 || !shadersAvailable() || !glLinkProgramARB)
        return false;
    drainErrors();
    glLinkProgramARB(handle);
    const GLenum error = glGetError();
    GLint status = 0;
    glGetObjectParameterivARB(handle, GL_OBJECT_LINK_STATUS_ARB, &status);
    if (error == GL_NO_ERROR && status != 0)
        return true;
    const std::string log = infoLog(handle);
    std::cerr << log << "\n";
    throw std::runtime_error("ProgramObject::link(): cannot link program object" + log);
}

void ProgramObject::use()
{
    if (shadersAvailable() && glUseProgramObjectARB)
        glUseProgramObjectARB(handle);
}

void ProgramObject::unuse()
{
    if (shadersAvailable() && glUseProgramObjectARB)
        glUseProgramObjectARB(0);
}

GLint ProgramObject::getUniformLocation(const std::string& name)
{
    // GL also answers -1 for an unknown name, so a missing program and a missing uniform share the
    // message below.
    GLint location = -1;
    if (handle && shadersAvailable() && glGetUniformLocationARB)
        location = glGetUniformLocationARB(handle, name.c_str());
    if (location == -1)
        std::cerr << "ProgramObject::getUniformLocation(): no such uniform named " << name << "\n";
    return location;
}

} // namespace vek
