/*
 * Runs the resource store against a real GL window: loading the built tree, matching shader
 * uniforms to the types the game sets, and handling a missing texture, a damaged image and a
 * change of music. The failure tests build a temporary folder of links to the built textures and
 * leave one out. Stores live in inner blocks where stderr, GL errors or the settings pointer are
 * dealt with afterwards, so that their destruction is covered too.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

#include "game/frame/resource/resource.h"
#include "tests/support/gl/gl_context.h"
#include "resource_fixture.h"
#include "vek/shader.h"
#include "vgz_writer.h"

using namespace strivalon;

namespace {

class ResourceGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(openGLWindow(why)) << "no GL context (needs an X display): " << why;
        // Discards the result, so an error raised while opening the window is not counted against
        // the test that follows.
        takeGLError();
    }
};

// Turns a thrown runtime_error into its message. An empty result means that f returned normally;
// exceptions of other types pass through to the test.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST_F(ResourceGL, BuiltTreeLoadsEveryTextureAndShaderWithoutErrorText)
{
    BufferConfig config;
    setResourceConfig(&config);
    // Capturing starts before the store is built, because construction already loads textures and
    // may report on them.
    testing::internal::CaptureStderr();
    {
        Resource store(builtResources());
        for (const char* name : Resource::textureNames) {
            vek::Ref<vek::Texture> t = store.getTexture(name);
            ASSERT_TRUE(t) << name;
            EXPECT_FALSE(t->isEmpty()) << name;
        }
        EXPECT_EQ(store.getTexture("explode2.png")->getWidth(), 1024);
        EXPECT_EQ(store.getTexture("explode2.png")->getHeight(), 512);
        EXPECT_EQ(store.getTexture("explode1.png")->getWidth(), 512);

        // One load per kind: the same objects come back, names outside the list give nothing.
        vek::Ref<vek::ShaderObject> simple = store.getVertexShader("simple.vsh");
        ASSERT_TRUE(simple);
        // Compares raw pointers: a second look-up must return the same object, not an equal copy.
        EXPECT_EQ(store.getVertexShader("simple.vsh").get(), simple.get());
        EXPECT_FALSE(store.getVertexShader("other.vsh"));
        EXPECT_FALSE(store.getFragmentShader("simple.vsh"));
        for (const char* n : Resource::vertexShaderNames) EXPECT_TRUE(store.getVertexShader(n)->isCompiled()) << n;
        for (const char* n : Resource::fragmentShaderNames) EXPECT_TRUE(store.getFragmentShader(n)->isCompiled()) << n;

        for (const ProgramCase& c : programCases()) {
            vek::ProgramObject program;
            if (c.vertex) program.attach(store.getVertexShader(c.vertex));
            program.attach(store.getFragmentShader(c.fragment));
            EXPECT_NO_THROW(program.link()) << c.fragment;
            for (const char* u : c.uniforms)
                EXPECT_NE(program.getUniformLocation(u), -1) << c.fragment << ": " << u;
        }

        // Models: plane and cube in GL buffers with their vertices, generic in memory.
        RefPtr<VertexBufferObject> plane = store.getModel("plane"), cube = store.getModel("cube");
        ASSERT_TRUE(plane && cube);
        EXPECT_NE(plane->getBuffer(), 0u);
        // Six faces with four corners each: 6 x 4 = 24 vertices, none shared between faces.
        EXPECT_EQ(cube->getCount(), 24);
        EXPECT_TRUE(store.getModel("generic")->inMemory());
        // Four vertices of five floats make 20 floats, the 80 bytes read back below.
        std::vector<float> got(4 * 5);
        glBindBuffer(GL_ARRAY_BUFFER, plane->getBuffer());
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, 80, got.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Each group of five is a texture coordinate and then a position: the first vertex is (0,
        // 0) at (0, 1, 1), and all four have x = 0.
        const std::vector<float> want = {0, 0, 0, 1, 1, 0, 1, 0, -1, 1, 1, 1, 0, -1, -1, 1, 0, 0, 1, -1};
        EXPECT_EQ(got, want);
        plane->bind();
        plane->draw();
        plane->unbind();
        EXPECT_FALSE(store.getModel("sphere"));
        // After the failed look-up the map has the name although the model is null, so a count on
        // getModels() does not tell whether a model exists.
        EXPECT_EQ(store.getModels().count("sphere"), 1u);

        EXPECT_TRUE(store.getSound("se032"));
        // Unknown sounds and textures throw with their name, whereas unknown shaders and models
        // above come back null.
        EXPECT_EQ(errorOf([&] { store.getSound("se033"); }), "se033: sound not found");
        EXPECT_EQ(errorOf([&] { store.getTexture("nothing.png"); }), "nothing.png: texture not found");
    }
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text, "");
    EXPECT_EQ(takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
    // The settings object is local to this test, so the resource code must stop pointing at it
    // before it goes out of scope.
    setResourceConfig(nullptr);
}

// Every shader source of the built tree is one the store loads; each program
// the game links declares its uniforms with the types the code sets (a
// mismatch only fails at the glUniform call).
TEST_F(ResourceGL, EveryShaderOfTheTreeLinksWithItsUniformsTyped)
{
    std::set<std::string> known(std::begin(Resource::vertexShaderNames), std::end(Resource::vertexShaderNames));
    known.insert(std::begin(Resource::fragmentShaderNames), std::end(Resource::fragmentShaderNames));
    std::set<std::string> linked;
    for (const ProgramCase& c : programCases()) {
        if (c.vertex) linked.insert(c.vertex);
        linked.insert(c.fragment);
    }
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(builtResources())) {
        const std::string ext = e.path().extension().string(), name = e.path().filename().string();
        if (ext != ".vsh" && ext != ".fsh") continue;
        ++files;
        EXPECT_EQ(known.count(name), 1u) << name << " is not looked up";
        EXPECT_EQ(linked.count(name), 1u) << name << " is in no program";
    }
    // Four vertex and eight fragment sources; stage4.vsh serves two programs but is one file.
    // Without this count, a folder with no shaders would pass the loop above unnoticed.
    EXPECT_EQ(files, 12);

    const std::map<std::string, GLenum> types = {
        {"width", GL_FLOAT},      {"height", GL_FLOAT},    {"pass", GL_INT},     {"freq", GL_FLOAT},
        {"icam", GL_FLOAT_MAT4},  {"basecolor", GL_FLOAT_VEC4}, {"sx", GL_FLOAT}, {"sy", GL_FLOAT},
        {"dir", GL_INT},          {"mask", GL_FLOAT_VEC4}, {"value", GL_FLOAT},  {"mult_value", GL_FLOAT},
    };
    BufferConfig config;
    setResourceConfig(&config);
    {
        Resource store(builtResources());
        for (const ProgramCase& c : programCases()) {
            vek::ProgramObject program;
            if (c.vertex) program.attach(store.getVertexShader(c.vertex));
            program.attach(store.getFragmentShader(c.fragment));
            ASSERT_NO_THROW(program.link()) << c.fragment;
            const GLhandleARB id = program.getHandle();
            GLint count = 0;
            glGetObjectParameterivARB(id, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &count);
            // Only active uniforms are listed: the linker may drop one that has no effect on the
            // output, so a declared name can still be absent here.
            std::map<std::string, GLenum> active;
            for (GLint i = 0; i < count; ++i) {
                GLcharARB name[64];
                GLint size = 0;
                GLenum type = 0;
                glGetActiveUniformARB(id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
                active[name] = type;
            }
            for (const char* u : c.uniforms) {
                // Must come before the type check, since active[u] would insert a zero type for an
                // absent name. A uniform added to programCases() also needs an entry in types, or
                // at() throws.
                ASSERT_EQ(active.count(u), 1u) << c.fragment << ": " << u << " does not reach the output";
                EXPECT_EQ(active[u], types.at(u)) << c.fragment << ": " << u;
            }
        }
    }
    EXPECT_EQ(takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
    setResourceConfig(nullptr);
}

TEST_F(ResourceGL, MissingTextureEndsConstructionWithItsName)
{
    const std::string root = makeTempDir();
    for (const char* name : Resource::textureNames)
        if (std::string(name) != "lockon.png") {
            // A relative link target is resolved from the link's own folder, so
            // STRIVALON_BINARY_DIR has to be an absolute path.
            ASSERT_EQ(symlink((builtResources() + name).c_str(), (root + name).c_str()), 0);
        }
    EXPECT_EQ(errorOf([&] { Resource store(root); }), "lockon.png: texture not found");
    // An archive without it does not help either; one with it does.
    ASSERT_TRUE(writeArchive(root + "resource.vgz", {{"flare.png", readFile(builtResources() + "flare.png")}}));
    EXPECT_EQ(errorOf([&] { Resource store(root); }), "lockon.png: texture not found");
    // Writing truncates the earlier archive, so this one holds lockon.png alone. Construction then
    // succeeds with one texture from the archive and the others from loose files.
    ASSERT_TRUE(writeArchive(root + "resource.vgz", {{"lockon.png", readFile(builtResources() + "lockon.png")}}));
    EXPECT_EQ(errorOf([&] { Resource store(root); }), "");
}

TEST_F(ResourceGL, DamagedImageIsNamedAndLeftEmpty)
{
    const std::string root = makeTempDir();
    // ray.png gets no link, because writing the shortened copy through one would overwrite the
    // built image itself.
    for (const char* name : Resource::textureNames)
        if (std::string(name) != "ray.png") {
            ASSERT_EQ(symlink((builtResources() + name).c_str(), (root + name).c_str()), 0);
        }
    std::string png = readFile(builtResources() + "ray.png");
    png.resize(png.size() / 2);   // cut short
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // the store opens it.
    std::ofstream(root + "ray.png", std::ios::binary) << png;
    testing::internal::CaptureStderr();
    {
        Resource store(root);
        // Unlike a missing texture, an unreadable one does not end construction: it stays empty
        // and the other textures still load.
        EXPECT_TRUE(store.getTexture("ray.png")->isEmpty());
        EXPECT_FALSE(store.getTexture("rray.png")->isEmpty());
    }
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("resource: ray.png: not a readable image (" + root + "ray.png)"), std::string::npos) << text;
}

TEST_F(ResourceGL, MusicIsReplacedAndTheOldOneReleased)
{
    Resource store(builtResources());
    RefPtr<Music> first = store.getMusic("stage1.ogg");
    EXPECT_EQ(first->getRefCount(), 2);   // ours and the store's
    // Asking for another track makes the store drop the first, whose count falls from 2 to 1. Our
    // own reference keeps it alive for the check.
    RefPtr<Music> second = store.getMusic("stage2.ogg");
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_EQ(second->getRefCount(), 2);
}
