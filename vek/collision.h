#pragma once

#include <vector>

#include "vek/box.h"
#include "vek/matrix.h"
#include "vek/object.h"
#include "vek/vector.h"

namespace vek {

// World-space collision volume.
class ICollisionModel : public Object {
public:
    enum Type {
        TYPE_NONE = 0,
        TYPE_ALWAYS = 1,
        TYPE_POINT = 2,
        TYPE_LINE = 3,
        TYPE_BOX = 4,
        TYPE_POLYGON = 5,
        TYPE_GROUP = 7
    };

    ~ICollisionModel() override = default;
    virtual int getType() = 0;
    // World axis-aligned bounding box.
    virtual const Box& getBoundingBox() = 0;
};

// Sphere.
class IPointCollisionModel : public ICollisionModel {
public:
    int getType() override { return TYPE_POINT; }
    virtual const Sphere& getOrigin() = 0;
    virtual const vector4& getPosition() = 0;
    virtual float getRadius() = 0;
    virtual const Sphere& getReference() = 0;
};

class SimplePointCollisionModel : public IPointCollisionModel {
public:
    SimplePointCollisionModel() = default;
    SimplePointCollisionModel(const vector4& centre, float radius)
        : origin(centre, radius), dirty(true) {}

    const Box& getBoundingBox() override;
    const Sphere& getOrigin() override { return origin; }
    const vector4& getPosition() override { return origin.center; }
    float getRadius() override { return origin.radius; }
    const Sphere& getReference() override { return origin; }

    // Owners write centre and radius and then set the dirty flag.
    void set(const vector4& centre, float radius)
    {
        origin.center = centre;
        origin.radius = radius;
        dirty = true;
    }

    Sphere origin;
    bool dirty = false;
    Box boundingBox;
};

// Oriented box: a local box with its local-to-world matrix and inverse.
class IBoxCollisionModel : public ICollisionModel {
public:
    int getType() override { return TYPE_BOX; }
    virtual const Box& getBox() = 0;
    virtual const matrix44& getMatrix() = 0;
    virtual const matrix44& getInverseMatrix() = 0;
};

class BoxCollisionModel : public IBoxCollisionModel {
public:
    BoxCollisionModel() = default;

    int getType() override { return TYPE_BOX; }
    const Box& getBoundingBox() override;
    const Box& getBox() override { return box; }
    const matrix44& getMatrix() override { return matrix; }
    const matrix44& getInverseMatrix() override { return inverse; }

    // The owner passes two mutually inverse matrices.
    void set(const Box& localBox, const matrix44& m, const matrix44& inv)
    {
        box = localBox;
        matrix = m;
        inverse = inv;
        dirty = true;
    }

    matrix44 matrix;
    matrix44 inverse;
    Box box;
    bool dirty = false;
    Box boundingBox;
};

// Triangle mesh in world coordinates.
class IPolygonCollisionModel : public ICollisionModel {
public:
    int getType() override { return TYPE_POLYGON; }
    virtual const std::vector<vector4>& getVertices() = 0;
    virtual const std::vector<vector4>& getNormals() = 0; // one per triangle
    virtual const std::vector<int>& getIndices() = 0;     // three per triangle
};

class SimplePolygonCollisionModel : public IPolygonCollisionModel {
public:
    const Box& getBoundingBox() override { return boundingBox; }
    const std::vector<vector4>& getVertices() override { return vertices; }
    const std::vector<vector4>& getNormals() override { return normals; }
    const std::vector<int>& getIndices() override { return indices; }

    // Box of all vertices (both corners start at the first vertex).
    void updateBoundingBox();

    std::vector<vector4> vertices;
    std::vector<vector4> normals;
    std::vector<int> indices;
    Box boundingBox;
};

// Capsule: a segment with a radius.
class ILineCollisionModel : public ICollisionModel {
public:
    int getType() override { return TYPE_LINE; }
    virtual float getRadius() = 0;
    virtual const vector4& getStart() = 0;
    virtual const vector4& getEnd() = 0;
};

class IGroupCollisionModel : public ICollisionModel {
public:
    int getType() override { return TYPE_GROUP; }
    virtual int getChildCount() = 0;
    virtual ICollisionModel* getChild(int i) = 0;
};

// Narrow-phase test of two models. The results are valid until the next
// test; fields a test does not write keep their old values. One detector
// per thread.
class CollisionDetector : public Object {
public:
    // Throws std::runtime_error("not implemented") for two polygon models.
    bool detect(ICollisionModel* a, ICollisionModel* b);

    bool hit = false;
    float depth = 0.0f;
    vector4 point;
    vector4 normal;
};

// Pair tests used by the detector. The normal points from the first
// argument towards the second, except for the polygon and line tests.
bool overlaps(const Box& a, const Box& b);
bool sphereInBox(const vector4& c, float r, const Box& box);
float angleBetween(const vector4& a, const vector4& b); // radians
bool testPointPoint(CollisionDetector& d, IPointCollisionModel* a, IPointCollisionModel* b);
// testPointPoint() once the bounds met: the spheres' distance, and on a
// touch the depth, normal (a direction, as detect() leaves it) and point.
inline bool touchSpheres(CollisionDetector& d, const vector4& ca, float ra, const vector4& cb, float rb)
{
    const vector4 ab = cb - ca;
    const float dist = ab.length();
    const float s = ra + rb;
    if (!(s > dist))
        return false;
    d.hit = true;
    d.depth = s - dist;
    d.normal = ab.normalized();
    d.normal.w = 0.0f;
    d.point = ca + ab * (ra / s);
    return true;
}
bool testPointBox(CollisionDetector& d, IPointCollisionModel* s, IBoxCollisionModel* x);
bool testBoxBox(CollisionDetector& d, IBoxCollisionModel* a, IBoxCollisionModel* b);
bool testPointPolygon(CollisionDetector& d, IPointCollisionModel* s, IPolygonCollisionModel* p);
bool testLinePoint(CollisionDetector& d, ILineCollisionModel* l, IPointCollisionModel* s);
bool testLinePolygon(CollisionDetector& d, ILineCollisionModel* l, IPolygonCollisionModel* p);

} // namespace vek
