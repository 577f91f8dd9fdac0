/*
 * Steers the Game's view and maps between the world and the virtual screen. The stage range set on
 * GameCamera limits where update may steer the eye, and update shifts a vek::Camera that the
 * caller owns. billboardMatrix works from an eye and target alone. projectToScreen and isOnScreen
 * read the matrices and viewport in force, so the camera has to be applied before they give
 * meaningful positions.
 */
#include "game/frame/draw/camera.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "kgui/view.h"
#include "vek/glstate.h"

namespace strivalon {

void GameCamera::setRange(float maxX_, float maxY_, float minX_, float minY_)
{
    maxX = maxX_;
    maxY = maxY_;
    minX = minX_;
    minY = minY_;
}

void GameCamera::update(vek::Camera& camera, const std::vector<vek::vector4>& lastPositions) const
{
    float ax = 0.0f, ay = 0.0f;
    for (const vek::vector4& p : lastPositions) {
        ax += p.x;
        ay += p.y;
    }
    // Without players the camera heads for the clamped origin.
    if (!lastPositions.empty()) {
        ax /= static_cast<float>(lastPositions.size());
        ay /= static_cast<float>(lastPositions.size());
    }
    // The minimum is applied first and the maximum last, so maxX wins if the two ever cross.
    const float x = std::min(maxX, std::max(ax, minX));
    const float y = std::min(maxY, std::max(ay, minY));
    const vek::vector4 eye = camera.getPosition();
    // The step is a share of the remaining distance: with the eye at 0 and the goal at 100 it
    // moves 2.5, then 2.4375, slowing as it nears. Eye and target get the same shift, so the view
    // direction and the z values stay as they were.
    const float dx = (x - eye.x) * 0.025f, dy = (y - eye.y) * 0.025f;
    vek::vector4 newEye = eye, newTarget = camera.getTarget();
    newEye.x += dx;
    newEye.y += dy;
    newTarget.x += dx;
    newTarget.y += dy;
    camera.setPosition(newEye);
    camera.setTarget(newTarget);
}

namespace {
void normalize3(float v[3])
{
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0f) {
        v[0] /= l;
        v[1] /= l;
        v[2] /= l;
    }
}
void cross3(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
} // namespace

vek::matrix44 billboardMatrix(const vek::vector4& eye, const vek::vector4& target)
{
    float d[3] = {eye.x - target.x, eye.y - target.y, eye.z - target.z};
    normalize3(d);
    // Looking straight up or down makes d parallel to up, and their cross product would be zero.
    // The small x gives it a direction again: (0, 1, 0) becomes about (0.001, 1, 0), and r comes
    // out as (0, 0, 1).
    if (std::fabs(d[1]) >= 1.0f) {
        d[0] = 0.001f;
        normalize3(d);
    }
    const float up[3] = {0, 1, 0};
    float r[3], u[3];
    cross3(d, up, r);
    normalize3(r);
    cross3(r, d, u);
    normalize3(u);
    vek::matrix44 m;
    for (int i = 0; i < 16; ++i) m[i] = 0.0f;
    for (int k = 0; k < 3; ++k) {
        m[k] = d[k];
        m[4 + k] = u[k];
        m[8 + k] = r[k];
    }
    m[15] = 1.0f;
    return m;
}

vek::vector2 projectToScreen(const vek::vector4& p)
{
    vek::vector4 w;
    // Far enough out that isOnScreen rejects the point for ordinary margins.
    if (!vek::project(p, w)) return vek::vector2(-1e9f, -1e9f);
    vek::vector2 offset;
    if (kgui::View* root = kgui::View::getRoot()) offset = root->getScreenOffset();
    const GLint* vp = vek::viewState().viewport;
    const float vw = vp[2] > 0 ? static_cast<float>(vp[2]) : 640.0f;
    const float vh = vp[3] > 0 ? static_cast<float>(vp[3]) : 480.0f;
    // Window y runs up and virtual y runs down, hence the subtraction from 480. In a 1280 x 960
    // viewport without offset, window point (640, 720) becomes (320, 120).
    return vek::vector2((w.x - offset.x) * 640.0f / vw, 480.0f - (w.y - offset.y) * 480.0f / vh);
}

bool isOnScreen(const vek::vector2& m, const vek::vector4& p)
{
    const vek::vector2 s = projectToScreen(p);
    return s.x > -m.x && s.y > -m.y && s.x < 640.0f + m.x && s.y < 480.0f + m.y;
}

void drawScreenQuad(const vek::vector2& t0, const vek::vector2& t1, const vek::vector2& c0, const vek::vector2& c1)
{
    vek::ScreenMatrixSaver screen(640.0f, 480.0f);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glBegin(GL_QUADS);
    // The c0.y edge takes t1.y and the c1.y edge t0.y, which turns the picture over between the
    // two y directions.
    glTexCoord2f(t0.x, t1.y);
    glVertex2f(c0.x, c0.y);
    glTexCoord2f(t0.x, t0.y);
    glVertex2f(c0.x, c1.y);
    glTexCoord2f(t1.x, t0.y);
    glVertex2f(c1.x, c1.y);
    glTexCoord2f(t1.x, t1.y);
    glVertex2f(c1.x, c0.y);
    glEnd();
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

} // namespace strivalon
