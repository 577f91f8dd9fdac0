/*
 * Packs the textures and shaders that Resource names into one archive in an otherwise empty
 * directory, then builds a store on that directory. Textures must be filled, shaders compiled and
 * the program pairs linked, with nothing written to stderr. At the end the archive must still be
 * alone in its directory and the temporary one must hold no file.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/frame/resource/resource.h"
#include "tests/support/gl/gl_context.h"
#include "resource_fixture.h"
#include "vgz_writer.h"

using namespace strivalon;

// Runs in its own process: shaders load once per process.
TEST(ResourceArchiveGL, OnlyTheArchiveLoadsEverythingAndLeavesNoFile)
{
    std::string why;
    ASSERT_TRUE(openGLWindow(why)) << "no GL context (needs an X display): " << why;
    const std::string root = makeTempDir(), tmp = makeTempDir();
    std::vector<std::pair<std::string, std::string>> entries;
    for (const char* n : Resource::textureNames) entries.push_back({n, readFile(builtResources() + n)});
    for (const char* n : Resource::vertexShaderNames) entries.push_back({n, readFile(builtResources() + n)});
    for (const char* n : Resource::fragmentShaderNames) entries.push_back({n, readFile(builtResources() + n)});
    // An unreadable source comes back as an empty string, so the test stops here instead of
    // packing an empty entry.
    for (const auto& e : entries) ASSERT_FALSE(e.second.empty()) << e.first;
    ASSERT_TRUE(writeArchive(root + "resource.vgz", entries));
    // Set before the store exists, so that entries unpacked on the way to a loader land in the
    // directory listed at the end.
    setenv("TMPDIR", tmp.c_str(), 1);

    testing::internal::CaptureStderr();
    {
        Resource store(root);
        for (const char* n : Resource::textureNames) EXPECT_FALSE(store.getTexture(n)->isEmpty()) << n;
        for (const char* n : Resource::vertexShaderNames) EXPECT_TRUE(store.getVertexShader(n)->isCompiled()) << n;
        for (const char* n : Resource::fragmentShaderNames) EXPECT_TRUE(store.getFragmentShader(n)->isCompiled()) << n;
        for (const ProgramCase& c : programCases()) {
            vek::ProgramObject program;
            if (c.vertex) program.attach(store.getVertexShader(c.vertex));
            program.attach(store.getFragmentShader(c.fragment));
            EXPECT_NO_THROW(program.link()) << c.fragment;
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    unsetenv("TMPDIR");
    EXPECT_EQ(listFiles(root), std::vector<std::string>{"resource.vgz"});
    EXPECT_TRUE(listFiles(tmp).empty());
}
