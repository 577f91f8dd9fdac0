/*
 * Puts GL into a fixed starting state and later reads it back, naming each difference in a text
 * that a test can expect to be empty. A caller sets the state, notes the modelview and projection
 * matrices, draws, and passes those matrices to the check.
 */
#pragma once
// The GL state the Game draws its objects in (blend, lighting, depth test),
// the 640 x 480 viewport, and a cleared black picture.
#include <GL/glew.h>

#include <string>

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

// What a draw left behind of the standing state, given the matrices it
// found; empty when it left everything as it was.
inline std::string standingStateFaults(const vek::matrix44& mv, const vek::matrix44& pr) {
    std::string f;
    GLint i = 0;
    auto on = [&f](GLenum cap, bool want, const char* name) {
        // A capability in the wrong state is named with the state it was found in: fog left
        // enabled adds "fog on; ".
        if ((glIsEnabled(cap) == GL_TRUE) != want) f += std::string(name) + (want ? " off; " : " on; ");
    };
    on(GL_BLEND, true, "blend");
    on(GL_LIGHTING, true, "lighting");
    on(GL_DEPTH_TEST, true, "depth test");
    on(GL_TEXTURE_2D, false, "texturing");
    on(GL_FOG, false, "fog");
    glGetIntegerv(GL_BLEND_SRC, &i);
    if (i != GL_SRC_ALPHA) f += "blend source; ";
    glGetIntegerv(GL_BLEND_DST, &i);
    if (i != GL_ONE_MINUS_SRC_ALPHA) f += "blend destination; ";
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &i);
    if (i != 0) f += "texture bound; ";
    glGetIntegerv(GL_CURRENT_PROGRAM, &i);
    if (i != 0) f += "program in use; ";
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &i);
    if (i != 0) f += "framebuffer bound; ";
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    if (!mask) f += "depth writes off; ";
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Only the size is compared; a moved origin is not reported.
    if (viewport[2] != 640 || viewport[3] != 480) f += "viewport; ";
    for (GLenum stack : {GL_MODELVIEW_STACK_DEPTH, GL_PROJECTION_STACK_DEPTH}) {
        glGetIntegerv(stack, &i);
        // A depth of 1 is the bare stack, so a push without its pop shows as 2.
        if (i != 1) f += "matrix stack depth; ";
    }
    vek::matrix44 m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    for (int k = 0; k < 16; ++k)
        if (m.data()[k] != mv.data()[k]) f += "modelview; ";
    glGetFloatv(GL_PROJECTION_MATRIX, m.data());
    for (int k = 0; k < 16; ++k)
        if (m.data()[k] != pr.data()[k]) f += "projection; ";
    // Read last, so an error raised by the queries above is reported too.
    if (GLenum e = glGetError()) f += "GL error " + std::to_string(e) + "; ";
    return f;
}
