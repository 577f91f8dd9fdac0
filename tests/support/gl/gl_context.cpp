/*
 * Opens one GL window for the whole program and keeps the outcome, so later calls return the first
 * result or reason without trying again. It also empties the GL error queue between checks.
 */
#include "tests/support/gl/gl_context.h"

#include <GL/glew.h>
#include <SDL/SDL.h>
#include <unistd.h>

bool openGLWindow(std::string& failure)
{
    static int state = 0;   // 0 untried, 1 open, 2 failed
    static std::string reason;
    if (state == 0) {
        state = 2;
        int attempts = 0;
        while (SDL_Init(SDL_INIT_VIDEO) != 0 && ++attempts < 30) usleep(100000);
        attempts = 0;
        while (!SDL_SetVideoMode(640, 480, 32, SDL_OPENGL) && ++attempts < 30) usleep(100000);
        // Success on the 30th try leaves attempts at 29; only a failed last try makes it 30.
        if (attempts >= 30) reason = std::string("SDL_SetVideoMode: ") + SDL_GetError();
        else if (glewInit() != GLEW_OK) reason = "glewInit failed";
        else state = 1;
    }
    failure = reason;
    return state == 1;
}

unsigned takeGLError()
{
    const GLenum first = glGetError();
    // Bounded, since glGetError may keep returning an error when no context is current.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
    return first;
}
