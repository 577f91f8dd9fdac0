#pragma once
// The GL state the Game draws its objects in (blend, lighting, depth test),
// the 640 x 480 viewport, and a cleared black picture.
#include <GL/glew.h>

#include "vek/glstate.h"

inline void setStandingState() {
    vek::setViewport(0, 0, 640, 480);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
