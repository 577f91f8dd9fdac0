#pragma once

#include <GL/glew.h>

#include "vek/matrix.h"
#include "vek/object.h"
#include "vek/vector.h"

namespace vek {

// CPU-side copy of the matrices and viewport that the wrappers of this
// library set. Game logic projects through it, so it runs without a GL
// context. Main thread only.
struct ViewState {
    matrix44 modelview;
    matrix44 projection;
    matrix44 texture;
    GLint viewport[4] = {0, 0, 640, 480};

    matrix44& matrix(GLenum mode);
};

ViewState& viewState();

// True when a GL context is current on this thread; the wrappers make GL
// calls only then.
bool hasGLContext();

// glViewport, kept in the copy as well.
void setViewport(GLint x, GLint y, GLsizei width, GLsizei height);
// glMatrixMode(mode) + glLoadMatrixf(m), kept in the copy; leaves mode current.
void loadMatrix(GLenum mode, const matrix44& m);

// gluProject of obj (w ignored) with the copy's modelview, projection and
// viewport. False when the point projects to infinity.
bool project(const vector4& obj, vector4& window);
bool project(const vector4& obj, const matrix44& modelview, const matrix44& projection,
             const GLint viewport[4], vector4& window);

// The matrices that glOrtho, gluPerspective and gluLookAt multiply with.
matrix44 orthoMatrix(double left, double right, double bottom, double top, double zNear, double zFar);
matrix44 perspectiveMatrix(double fovy, double aspect, double zNear, double zFar);
matrix44 lookAtMatrix(const vector4& eye, const vector4& target, const vector3& up);

// Scope guard: saves one matrix and loads it back on destruction.
class MatrixSaver : public Object {
public:
    // GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX, otherwise the modelview.
    explicit MatrixSaver(GLenum which);
    ~MatrixSaver() override;

    MatrixSaver(const MatrixSaver&) = delete;
    MatrixSaver& operator=(const MatrixSaver&) = delete;

    GLenum getMode() const { return mode; }
    const matrix44& getSaved() const { return saved; }

private:
    GLenum mode;
    matrix44 saved;
    matrix44 savedCopy;
};

class ModelviewMatrixSaver : public MatrixSaver {
public:
    ModelviewMatrixSaver() : MatrixSaver(GL_MODELVIEW_MATRIX) {}
};

class ProjectionMatrixSaver : public MatrixSaver {
public:
    ProjectionMatrixSaver() : MatrixSaver(GL_PROJECTION_MATRIX) {}
};

// Saves modelview, projection and viewport; restores viewport, projection,
// then modelview.
class ViewStateSaver {
public:
    ViewStateSaver();
    ~ViewStateSaver();

    ViewStateSaver(const ViewStateSaver&) = delete;
    ViewStateSaver& operator=(const ViewStateSaver&) = delete;

private:
    GLint viewport[4];
    GLint viewportCopy[4];
    ModelviewMatrixSaver modelview;
    ProjectionMatrixSaver projection;
};

// One unit per pixel, origin at the top left, y downwards, for the lifetime
// of the guard.
class ScreenMatrixSaver {
public:
    ScreenMatrixSaver(float width, float height);

    ScreenMatrixSaver(const ScreenMatrixSaver&) = delete;
    ScreenMatrixSaver& operator=(const ScreenMatrixSaver&) = delete;

private:
    ModelviewMatrixSaver modelview;
    ProjectionMatrixSaver projection;
};

} // namespace vek
