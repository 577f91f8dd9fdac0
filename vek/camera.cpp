/*
 * Turns camera settings into projection and modelview matrices and into a pyramid that can be
 * collision-tested. Applying a camera stores its matrices in the shared view state, and also loads
 * them into OpenGL when a context exists; projection goes first, modelview last. The perspective
 * setters only mark the frustum as stale, and the next request for it rebuilds vertices, normals
 * and bounding box in one go. The small 3x3 matrix serves to turn the view direction into the side
 * normals.
 */
#include "vek/camera.h"

#include <GL/glu.h>

#include <cmath>
#include <cstring>

#include "vek/glstate.h"

namespace vek {

matrix33::matrix33() : m{1, 0, 0, 0, 1, 0, 0, 0, 1} {}

matrix33::matrix33(float a00, float a01, float a02, float a10, float a11, float a12, float a20,
                   float a21, float a22)
    : m{a00, a10, a20, a01, a11, a21, a02, a12, a22}
{
}

// Column c of the result is b applied to column c of a, so swapping the operands reverses the
// order in which they act on a vector.
matrix33 operator*(const matrix33& a, const matrix33& b)
{
    matrix33 out;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.m[3 * c + r] = a.m[3 * c] * b.m[r] + a.m[3 * c + 1] * b.m[3 + r] + a.m[3 * c + 2] * b.m[6 + r];
    return out;
}

// The axis must have unit length, or the result is no pure rotation. As r is the left operand, the
// new rotation acts before what the matrix already held. Turning the x axis by 90 degrees about z
// gives the y axis.
matrix33& matrix33::rotate(const vector3& axis, float degrees)
{
    const float rad = degrees * degToRad;
    const float c = std::cos(rad), s = std::sin(rad), d = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    matrix33 r;
    r.m[0] = c + x * x * d;
    r.m[1] = x * y * d + z * s;
    r.m[2] = x * z * d - y * s;
    r.m[3] = x * y * d - z * s;
    r.m[4] = c + y * y * d;
    r.m[5] = y * z * d + x * s;
    r.m[6] = x * z * d + y * s;
    r.m[7] = y * z * d - x * s;
    r.m[8] = c + z * z * d;
    *this = r * *this;
    return *this;
}

vector3 matrix33::transform(const matrix33& mat, const vector3& v)
{
    const float* m = mat.m;
    return vector3(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                   m[2] * v.x + m[5] * v.y + m[8] * v.z);
}

ViewFrustum::ViewFrustum()
{
    vertices.assign(5, vector4(0, 0, 0, 1));
    normals.assign(6, vector4(0, 0, 0, 1));
    indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 4, 3, 3, 2, 1};
}

void ViewFrustum::build(const vector4& t, const vector4& e, const vector3& upVector, float zn, float zf,
                        float fovy, float aspect)
{
    // The horizontal angle is the vertical one times the aspect: 60 degrees at 4/3 gives 80.
    const float h = fovy * aspect;
    vector3 d(t.x - e.x, t.y - e.y, t.z - e.z);
    d.normalize();
    direction = d;
    eye = e;
    zNear = zn;
    zFar = zf;

    // upVector must not be parallel to the view direction, as the cross product would then be zero
    // and leave no axis to turn about. A merely tilted upVector is fine, because u is derived
    // again from r and d.
    vector3 r = cross(d, upVector);
    r.normalize();
    vector3 u = cross(r, d);
    u.normalize();

    // A side normal is d turned by 90 degrees plus half the opening angle, so it points out of the
    // volume. For 60 and 80 degrees the turns are -120, 120, 130 and -130.
    const double a = fovy, hh = h;
    const float a1 = static_cast<float>(-(a / 2.0) - 90.0);
    const float a2 = static_cast<float>(a / 2.0 + 90.0);
    const float a3 = static_cast<float>(hh / 2.0 + 90.0);
    const float a4 = static_cast<float>(-(hh / 2.0) - 90.0);
    n1 = matrix33::transform(matrix33().rotate(r, a1), d);
    n2 = matrix33::transform(matrix33().rotate(r, a2), d);
    n3 = matrix33::transform(matrix33().rotate(u, a3), d);
    n4 = matrix33::transform(matrix33().rotate(u, a4), d);

    // The side normals point outwards, so going against the sum of two leads to the opposite
    // corner: left plus bottom gives the upper right one.
    auto corner = [&](const vector3& p, const vector3& q) {
        const vector3 s = p + q;
        return vector4(e.x - zf * s.x, e.y - zf * s.y, e.z - zf * s.z, 1.0f);
    };
    vertices.resize(5);
    vertices[0] = vector4(e.x, e.y, e.z, 1.0f);
    vertices[1] = corner(n3, n1);
    vertices[2] = corner(n4, n1);
    vertices[3] = corner(n4, n2);
    vertices[4] = corner(n3, n2);

    normals.resize(indices.size() / 3, vector4(0, 0, 0, 1));
    // The index order makes these cross products point out of the pyramid. This needs the corner
    // order set above.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const vector4& v0 = vertices[indices[i]];
        const vector3 e1(vertices[indices[i + 1]] - v0);
        const vector3 e2(vertices[indices[i + 2]] - v0);
        vector3 n = cross(e1, e2);
        n.normalize();
        vector4& out = normals[i / 3];
        out.x = n.x;
        out.y = n.y;
        out.z = n.z;
    }
    updateBoundingBox();
}

void Camera::applyModelview()
{
    viewState().modelview = lookAtMatrix(eye, target, up);
    if (hasGLContext()) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z);
    }
}

void OrthographicCamera::apply()
{
    viewState().projection = orthoMatrix(left, right, bottom, top, zNear, zFar);
    if (hasGLContext()) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(left, right, bottom, top, zNear, zFar);
    }
    // Must come last, so that the modelview matrix mode is the one left current.
    applyModelview();
}

PerspectiveCamera::PerspectiveCamera()
{
    const std::uint32_t bits = 0x3faaaaaau; // one ulp below the float nearest 4/3
    std::memcpy(&aspect, &bits, sizeof aspect);
}

void PerspectiveCamera::apply()
{
    viewState().projection = perspectiveMatrix(fovy, aspect, zNear, zFar);
    if (hasGLContext()) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(fovy, aspect, zNear, zFar);
    }
    applyModelview();
}

void PerspectiveCamera::setPosition(const vector4& p)
{
    Camera::setPosition(p);
    frustumDirty = true;
}

void PerspectiveCamera::setTarget(const vector4& t)
{
    Camera::setTarget(t);
    frustumDirty = true;
}

void PerspectiveCamera::setUp(const vector3& u)
{
    Camera::setUp(u);
    frustumDirty = true;
}

void PerspectiveCamera::setZNear(float z)
{
    Camera::setZNear(z);
    frustumDirty = true;
}

void PerspectiveCamera::setZFar(float z)
{
    Camera::setZFar(z);
    frustumDirty = true;
}

void PerspectiveCamera::setFovy(float degrees)
{
    fovy = degrees;
    frustumDirty = true;
}

ViewFrustum& PerspectiveCamera::getViewFrustum()
{
    // The flag starts out true, so the first call builds the frustum as well.
    if (frustumDirty) {
        frustum.build(target, eye, up, zNear, zFar, fovy, aspect);
        frustumDirty = false;
    }
    return frustum;
}

} // namespace vek
