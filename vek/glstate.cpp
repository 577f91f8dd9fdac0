/*
 * Keeps a CPU copy of the GL matrices and viewport and projects points through it. The setters
 * write the copy first and then GL if a context is current, so projection gives results without
 * one. The savers remember GL's value and the copy's value separately and put each back where it
 * came from. The matrix builders fill column-major arrays, the layout that glLoadMatrixf and
 * project() read.
 */
#include "vek/glstate.h"

#include <GL/glu.h>
#include <GL/glx.h>

#include <cmath>

#include "vek/camera.h"

namespace vek {

matrix44& ViewState::matrix(GLenum mode)
{
    if (mode == GL_PROJECTION)
        return projection;
    if (mode == GL_TEXTURE)
        return texture;
    // Any other mode, not just GL_MODELVIEW, selects the modelview.
    return modelview;
}

ViewState& viewState()
{
    // Built on the first call, so other static initialisers can use it too.
    static ViewState state;
    return state;
}

bool hasGLContext()
{
    return glXGetCurrentContext() != nullptr;
}

void setViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    GLint* v = viewState().viewport;
    v[0] = x;
    v[1] = y;
    v[2] = width;
    v[3] = height;
    if (hasGLContext())
        glViewport(x, y, width, height);
}

void loadMatrix(GLenum mode, const matrix44& m)
{
    viewState().matrix(mode) = m;
    if (hasGLContext()) {
        glMatrixMode(mode);
        glLoadMatrixf(m.m);
    }
}

bool project(const vector4& obj, const matrix44& modelview, const matrix44& projection,
             const GLint viewport[4], vector4& window)
{
    const double in[4] = {obj.x, obj.y, obj.z, 1.0};
    double eye[4], clip[4];
    for (int i = 0; i < 4; ++i)
        eye[i] = modelview.m[i] * in[0] + modelview.m[4 + i] * in[1] + modelview.m[8 + i] * in[2]
            + modelview.m[12 + i] * in[3];
    for (int i = 0; i < 4; ++i)
        clip[i] = projection.m[i] * eye[0] + projection.m[4 + i] * eye[1]
            + projection.m[8 + i] * eye[2] + projection.m[12 + i] * eye[3];
    // Only an exact zero w is refused, and window is then left unwritten. A point behind a
    // perspective eye has a negative w and still returns true.
    if (clip[3] == 0.0)
        return false;
    // Maps -1..1 to 0..1, then to the viewport: with viewport x 0 and width 640, a ratio of 0.5
    // becomes 0.75 and lands at 480.
    double x = clip[0] / clip[3] * 0.5 + 0.5;
    double y = clip[1] / clip[3] * 0.5 + 0.5;
    double z = clip[2] / clip[3] * 0.5 + 0.5;
    window = vector4(static_cast<float>(x * viewport[2] + viewport[0]),
                     static_cast<float>(y * viewport[3] + viewport[1]), static_cast<float>(z), 1.0f);
    return true;
}

bool project(const vector4& obj, vector4& window)
{
    const ViewState& s = viewState();
    return project(obj, s.modelview, s.projection, s.viewport, window);
}

matrix44 orthoMatrix(double left, double right, double bottom, double top, double zNear, double zFar)
{
    matrix44 m;
    // Opposite bounds must differ, or these divide by zero. With left 0 and right 640 the scale is
    // 0.003125 and the offset -1, so x 640 lands at 1.
    m.m[0] = static_cast<float>(2.0 / (right - left));
    m.m[5] = static_cast<float>(2.0 / (top - bottom));
    m.m[10] = static_cast<float>(-2.0 / (zFar - zNear));
    m.m[12] = static_cast<float>(-(right + left) / (right - left));
    m.m[13] = static_cast<float>(-(top + bottom) / (top - bottom));
    m.m[14] = static_cast<float>(-(zFar + zNear) / (zFar - zNear));
    return m;
}

matrix44 perspectiveMatrix(double fovy, double aspect, double zNear, double zFar)
{
    matrix44 m;
    // fovy is the full vertical angle in degrees: 90 gives a half angle of 45 and a cotangent of
    // 1, and aspect 2 then halves the x scale to 0.5.
    const double radians = fovy / 2.0 * M_PI / 180.0;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    // GL leaves the matrix alone for these; so does the copy.
    if (deltaZ == 0.0 || sine == 0.0 || aspect == 0.0)
        return m;
    const double cotangent = std::cos(radians) / sine;
    m.m[0] = static_cast<float>(cotangent / aspect);
    m.m[5] = static_cast<float>(cotangent);
    m.m[10] = static_cast<float>(-(zFar + zNear) / deltaZ);
    // Makes clip w equal to -z in eye space, which drives the perspective divide; m[15] must be 0
    // for that.
    m.m[11] = -1.0f;
    m.m[14] = static_cast<float>(-2.0 * zNear * zFar / deltaZ);
    m.m[15] = 0.0f;
    return m;
}

matrix44 lookAtMatrix(const vector4& eye, const vector4& target, const vector3& up)
{
    vector3 forward(target.x - eye.x, target.y - eye.y, target.z - eye.z);
    forward.normalize();
    // up must not be parallel to the view direction, since the cross product would be zero and
    // give no side axis.
    vector3 side = cross(forward, up);
    side.normalize();
    const vector3 u = cross(side, forward);
    matrix44 m;
    m.m[0] = side.x;
    m.m[4] = side.y;
    m.m[8] = side.z;
    m.m[1] = u.x;
    m.m[5] = u.y;
    m.m[9] = u.z;
    m.m[2] = -forward.x;
    m.m[6] = -forward.y;
    m.m[10] = -forward.z;
    matrix44 t;
    t.m[12] = -eye.x;
    t.m[13] = -eye.y;
    t.m[14] = -eye.z;
    // m then the translation, in GL order: translation acts first.
    return t * m;
}

namespace {

GLenum modeOf(GLenum which)
{
    // Expects query names; GL_PROJECTION itself would fall through to GL_MODELVIEW.
    if (which == GL_PROJECTION_MATRIX)
        return GL_PROJECTION;
    if (which == GL_TEXTURE_MATRIX)
        return GL_TEXTURE;
    return GL_MODELVIEW;
}

// The query name of a mode's matrix (a mode name is no query name).
GLenum matrixOf(GLenum mode)
{
    if (mode == GL_PROJECTION)
        return GL_PROJECTION_MATRIX;
    if (mode == GL_TEXTURE)
        return GL_TEXTURE_MATRIX;
    return GL_MODELVIEW_MATRIX;
}

} // namespace

MatrixSaver::MatrixSaver(GLenum which) : mode(modeOf(which))
{
    savedCopy = viewState().matrix(mode);
    if (hasGLContext())
        glGetFloatv(matrixOf(mode), saved.m);
    else
        saved = savedCopy;
}

MatrixSaver::~MatrixSaver()
{
    viewState().matrix(mode) = savedCopy;
    if (hasGLContext()) {
        // Keeps the caller's matrix mode, which the restore below has to change.
        GLint current = GL_MODELVIEW;
        glGetIntegerv(GL_MATRIX_MODE, &current);
        glMatrixMode(mode);
        glLoadMatrixf(saved.m);
        glMatrixMode(static_cast<GLenum>(current));
    }
}

ViewStateSaver::ViewStateSaver()
{
    const GLint* v = viewState().viewport;
    for (int i = 0; i < 4; ++i)
        viewport[i] = viewportCopy[i] = v[i];
    if (hasGLContext())
        glGetIntegerv(GL_VIEWPORT, viewport);
}

ViewStateSaver::~ViewStateSaver()
{
    GLint* v = viewState().viewport;
    for (int i = 0; i < 4; ++i)
        v[i] = viewportCopy[i];
    if (hasGLContext())
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

ScreenMatrixSaver::ScreenMatrixSaver(float width, float height)
{
    OrthographicCamera camera;
    camera.setPosition(vector4(0, 0, 500, 1));
    camera.setTarget(vector4(0, 0, 0, 1));
    camera.setUp(vector3(0, 1, 0));
    camera.setScreen(0.0f, width, height, 0.0f);
    camera.setZNear(-1.0f);
    camera.setZFar(1000.0f);
    // The member guards saved both matrices before this body ran, so they undo what apply() does
    // to modelview and projection. The viewport is not saved.
    camera.apply();
}

} // namespace vek
