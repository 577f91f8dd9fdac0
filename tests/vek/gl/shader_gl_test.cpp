/*
 * Writes small GLSL files to a scratch directory, builds shaders and programs from them on a live
 * GL context, and checks the results and the message texts. A shader's constructor reads and
 * compiles its file at once, so a bad source shows up as std::runtime_error from the constructor,
 * while an undefined function shows up only in link(). Diagnostics on stderr are captured around
 * the calls concerned.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "gl_window.h"
#include "vek/shader.h"

namespace {

// The temporary stream closes at the end of its statement, so the text is written out before a
// shader opens the path.
std::string writeFile(const std::string& name, const std::string& text)
{
    std::string path = scratchDir() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

const char* vertexSource = "void main() { gl_Position = ftransform(); }\n";
const char* fragmentSource = "uniform float level;\nvoid main() { gl_FragColor = vec4(level); }\n";

} // namespace

class ShaderTest : public GLTest {};

TEST_F(ShaderTest, MissingFileReportsOpenAndCompileErrors)
{
    const std::string path = scratchDir() + "/absent.fsh";
    testing::internal::CaptureStderr();
    std::string message;
    try {
        vek::FragmentShader shader(path);
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_NE(diagnostics.find("ShaderObject::ShaderObject(): cannot open file: " + path + "\n"), std::string::npos)
        << diagnostics;
    // rfind() with position 0 matches only at the start. If nothing was thrown, message is empty
    // and this fails too.
    EXPECT_EQ(message.rfind("ShaderObject::compile(): cannot compile shader: " + path + "\n", 0), 0u) << message;
}

TEST_F(ShaderTest, CompileErrorCarriesLog)
{
    const std::string path = writeFile("broken.vsh", "void main() { gl_Position = nonsense; }\n");
    try {
        vek::VertexShader shader(path);
        FAIL() << "compiled a broken shader";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        const std::string head = "ShaderObject::compile(): cannot compile shader: " + path + "\n";
        ASSERT_EQ(text.rfind(head, 0), 0u) << text;
        EXPECT_GT(text.size(), head.size()) << "no info log";
    }
}

// An error left by unrelated code must not fail a good shader or program.
TEST_F(ShaderTest, LeftoverGlErrorDoesNotFailGoodShader)
{
    const std::string vs = writeFile("good.vsh", vertexSource);
    const std::string fs = writeFile("good.fsh", fragmentSource);
    glEnable(0xffff); // leaves GL_INVALID_ENUM pending
    vek::Ref<vek::ShaderObject> v(new vek::VertexShader(vs));
    // Raised again so that an error is pending for this shader too, whatever the first one did
    // with its own.
    glEnable(0xffff);
    vek::Ref<vek::ShaderObject> f(new vek::FragmentShader(fs));
    EXPECT_TRUE(v->isCompiled());
    EXPECT_TRUE(f->isCompiled());
    EXPECT_EQ(f->getSource(), fragmentSource);

    vek::Ref<vek::ProgramObject> program(new vek::ProgramObject);
    program->attach(v);
    program->attach(f);
    // One reference is held by v and one by the program; resetting the program below must give its
    // share back.
    EXPECT_EQ(v->getRefCount(), 2);
    glEnable(0xffff);
    EXPECT_TRUE(program->link());
    program->use();
    EXPECT_NE(program->getUniformLocation("level"), -1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(program->getUniformLocation("missing"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ProgramObject::getUniformLocation(): no such uniform named missing\n");
    vek::ProgramObject::unuse();
    EXPECT_EQ(takeError(), static_cast<GLenum>(GL_NO_ERROR));
    program.reset();
    EXPECT_EQ(v->getRefCount(), 1);
}

TEST_F(ShaderTest, LinkErrorThrows)
{
    // shade() is declared but not defined, which the compiler accepts and only the linker can
    // refuse.
    const std::string fs = writeFile("undefined.fsh",
                                     "vec4 shade();\nvoid main() { gl_FragColor = shade(); }\n");
    vek::Ref<vek::ShaderObject> f(new vek::FragmentShader(fs));
    vek::ProgramObject program;
    program.attach(f);
    testing::internal::CaptureStderr();
    try {
        program.link();
        FAIL() << "linked a program with an undefined function";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ProgramObject::link(): cannot link program object", 0), 0u);
    }
    testing::internal::GetCapturedStderr();
}
