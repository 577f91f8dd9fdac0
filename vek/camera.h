#pragma once

#include <GL/glew.h>

#include "vek/collision.h"
#include "vek/object.h"
#include "vek/vector.h"

namespace vek {

// 3x3 float matrix, element (r, c) at index 3c + r.
struct matrix33 {
    float m[9];

    matrix33(); // identity
    // Arguments row by row.
    matrix33(float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21,
             float a22);

    // m := R * m, R the rotation about the unit axis by the given degrees.
    matrix33& rotate(const vector3& axis, float degrees);
    static vector3 transform(const matrix33& m, const vector3& v);
};

// Transforming by a * b equals transforming by a first, then by b.
matrix33 operator*(const matrix33& a, const matrix33& b);

// The camera's view volume as a pyramid with its apex at the eye: four side
// triangles and two closing the far end.
class ViewFrustum : public SimplePolygonCollisionModel {
public:
    ViewFrustum();

    int getType() override { return TYPE_POLYGON; }
    const Box& getBoundingBox() override { return boundingBox; }
    const std::vector<vector4>& getVertices() override { return vertices; }
    const std::vector<vector4>& getNormals() override { return normals; }
    const std::vector<int>& getIndices() override { return indices; }

    void build(const vector4& target, const vector4& eye, const vector3& up, float zNear, float zFar,
               float fovy, float aspect);

    vector4 eye;
    vector3 direction;
    vector3 n1, n2, n3, n4; // bottom, top, left, right side normals
    float zNear = 1.0f;
    float zFar = 2000.0f;
};

class Camera : public Object {
public:
    ~Camera() override = default;
    // Loads the projection and modelview matrices; leaves the modelview current.
    virtual void apply() = 0;
    virtual void setPosition(const vector4& p) { eye = p; }
    virtual void setTarget(const vector4& t) { target = t; }
    virtual void setUp(const vector3& u) { up = u; }
    virtual void setZNear(float z) { zNear = z; }
    virtual void setZFar(float z) { zFar = z; }

    const vector4& getPosition() const { return eye; }
    const vector4& getTarget() const { return target; }
    const vector3& getUp() const { return up; }
    float getZNear() const { return zNear; }
    float getZFar() const { return zFar; }

    vector4 eye{0.0f, 0.0f, 100.0f, 1.0f};
    vector4 target{0.0f, 0.0f, 0.0f, 1.0f};
    vector3 up{0.0f, 1.0f, 0.0f};
    float zNear = 1.0f;
    float zFar = 1000.0f;

protected:
    void applyModelview();
};

class OrthographicCamera : public Camera {
public:
    OrthographicCamera() { zNear = -1.0f; }
    void apply() override;
    virtual void setScreen(float l, float r, float b, float t)
    {
        left = l;
        right = r;
        bottom = b;
        top = t;
    }

    float left = 0.0f, right = 100.0f, bottom = 100.0f, top = 0.0f;
};

class PerspectiveCamera : public Camera {
public:
    PerspectiveCamera();
    void apply() override;
    void setPosition(const vector4& p) override;
    void setTarget(const vector4& t) override;
    void setUp(const vector3& u) override;
    void setZNear(float z) override;
    void setZFar(float z) override;
    // Rebuilt when a setter has run since the last call.
    virtual ViewFrustum& getViewFrustum();
    void setFovy(float degrees);

    float fovy = 60.0f;
    float aspect; // written directly by owners
    bool frustumDirty = true;
    ViewFrustum frustum;
};

} // namespace vek
