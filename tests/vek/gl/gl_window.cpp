/*
 * Opens one GL window for the whole test program and starts each test with no pending GL errors;
 * once an attempt has succeeded or left a failure message, later suites do not try again.
 */
#include "gl_window.h"

#include "tests/support/gl/gl_context.h"


#include <cstdlib>

bool GLTest::ready = false;
std::string GLTest::failure;

void GLTest::SetUpTestSuite()
{
    if (ready || !failure.empty())
        return;
    ready = openGLWindow(failure);
}

void GLTest::SetUp()
{
    ASSERT_TRUE(ready) << "no GL context (needs an X display): " << failure;
    // Errors left by an earlier test would otherwise be charged to this one.
    takeError();
}

GLenum GLTest::takeError()
{
    return takeGLError();
}

std::string scratchDir()
{
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/vekgl-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made ? made : "/tmp";
    }
    return dir;
}
