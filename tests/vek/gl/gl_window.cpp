#include "gl_window.h"

#include <SDL/SDL.h>

#include <cstdlib>
#include <unistd.h>

bool GLTest::ready = false;
std::string GLTest::failure;

void GLTest::SetUpTestSuite()
{
    if (ready || !failure.empty())
        return;
    // A busy X server may refuse a connection for a moment.
    int attempts = 0;
    while (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (++attempts == 30) {
            failure = std::string("SDL_Init: ") + SDL_GetError();
            return;
        }
        usleep(100000);
    }
    attempts = 0;
    while (!SDL_SetVideoMode(640, 480, 32, SDL_OPENGL)) {
        if (++attempts == 30) {
            failure = std::string("SDL_SetVideoMode: ") + SDL_GetError();
            return;
        }
        usleep(100000);
    }
    if (glewInit() != GLEW_OK) {
        failure = "glewInit failed";
        return;
    }
    ready = true;
}

void GLTest::SetUp()
{
    ASSERT_TRUE(ready) << "no GL context (needs an X display): " << failure;
    takeError();
}

GLenum GLTest::takeError()
{
    GLenum first = glGetError();
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
    return first;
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
