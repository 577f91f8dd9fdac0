/*
 * Builds the 24-corner arrays of a box, draws them or the stored cube model, and removes objects
 * that leave the screen. The three builders fill parallel arrays: index i is the same corner in
 * each and i / 4 its face, so a change to the face order in one must be made in all. Box::setBox
 * merges their output into BoxVertex entries, which drawBoxArray hands to GL.
 */
#include "game/objects/box.h"

#include <GL/glew.h>

#include <algorithm>

#include "game/frame/app/app.h"
#include "game/frame/draw/camera.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/resource/resource.h"
#include "game/objects/screentest.h"
#include "vek/glstate.h"
#include "vek/random.h"

namespace strivalon {

// Seen from outside, the corners of each face run counter-clockwise. This holds only with a as the
// max corner and b as the min; swapped, the faces would wind inward.
void buildBoxVertices(vek::vector4 (&out)[24], const vek::vector4& a, const vek::vector4& b) {
    const vek::vector4 c[24] = {
        {a.x, a.y, b.z}, {a.x, a.y, a.z}, {a.x, b.y, a.z}, {a.x, b.y, b.z},   // +X
        {b.x, a.y, b.z}, {b.x, b.y, b.z}, {b.x, b.y, a.z}, {b.x, a.y, a.z},   // -X
        {a.x, a.y, a.z}, {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, a.y, a.z},   // +Y
        {a.x, b.y, b.z}, {a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z},   // -Y
        {a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},   // +Z
        {b.x, a.y, b.z}, {a.x, a.y, b.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z},   // -Z
    };
    std::copy(c, c + 24, out);
}

void buildBoxNormals(vek::vector4 (&out)[24]) {
    const vek::vector4 n[6] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
    for (int i = 0; i < 24; ++i) out[i] = n[i / 4];
}

void buildBoxTexCoords(vek::vector2 (&out)[24]) {
    const vek::vector2 usual[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    const vek::vector2 bottom[4] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int f = 0; f < 6; ++f) {
        const vek::vector2* t = f == 3 ? bottom : usual;
        std::copy(t, t + 4, out + 4 * f);
        // Reversing the four corners mirrors u and keeps v: (1,1), (1,0), (0,0), (0,1) becomes
        // (0,1), (0,0), (1,0), (1,1). The positions are not touched, so the winding stays.
        if (randomFloat() < 0.5f) std::reverse(out + 4 * f, out + 4 * f + 4);
    }
}

void drawBoxArray(const BoxVertex (&v)[24]) {
    // Stride 0 means tightly packed, so BoxVertex must stay eight floats in this order. The
    // texture, normal and vertex arrays are left enabled afterwards.
    glInterleavedArrays(GL_T2F_N3F_V3F, 0, v);
    glDrawArrays(GL_QUADS, 0, 24);
}

void drawBoxArray(const BoxVertex (&v)[24], const vek::matrix44& m) {
    vek::ModelviewMatrixSaver saver;
    glMultMatrixf(m.data());
    drawBoxArray(v);
}

bool drawCubeModel(const vek::matrix44& m) {
    App* app = getApp();
    Resource* r = app ? app->getResource() : nullptr;
    RefPtr<VertexBufferObject> cube = r ? r->getModel("cube") : RefPtr<VertexBufferObject>();
    // Returns before the matrix is touched, so a caller that gets false can draw something else in
    // its place.
    if (!cube) return false;
    vek::ModelviewMatrixSaver saver;
    glMultMatrixf(m.data());
    cube->bind();
    cube->draw();
    cube->unbind();
    return true;
}

// ---- BoxModel

BoxModel::BoxModel(GameObject* owner) {
    if (IGame* g = getGame()) g->addObject(this);
    setParent(owner);
}

void BoxModel::updateMatrix(vek::matrix44& m) {
    const vek::vector4& r = getRelativePosition();
    m.translate(r.x, r.y, r.z);
}

// ---- off-screen removal

void killIfOutside(const vek::vector4& margins, GameObject* object) {
    if (!object || !isOutsideScreen(margins, object->getPosition())) return;
    if (IThreadSpecificMethod* t = object->getThreadSpecificMethod()) t->kill(nullptr, object);
}

void killIfOutside(float margin, GameObject* object) {
    killIfOutside(vek::vector4(margin, margin, -margin, -margin), object);
}

void killIfOutside(const vek::vector2& half, GameObject* object) {
    killIfOutside(vek::vector4(half.x, half.y, -half.x, -half.y), object);
}

} // namespace strivalon
