#pragma once
// Boxes: a local box kept as a ready-to-draw array of 24 lit, textured
// vertices; an oriented-box collision model that follows it; a box effect
// drawn by its owner; and the off-screen removal.
#include <string>
#include <utility>

#include <boost/any.hpp>

#include "game/objects/interfaces.h"
#include "game/objects/position.h"
#include "game/objects/properties.h"
#include "vek/box.h"
#include "vek/collision.h"
#include "vek/glstate.h"

namespace strivalon {

// One box vertex in the GL_T2F_N3F_V3F layout.
struct BoxVertex {
    float u, v, nx, ny, nz, x, y, z;
};

// The six faces +X, -X, +Y, -Y, +Z, -Z, four corners each (a = max, b = min).
void buildBoxVertices(vek::vector4 (&out)[24], const vek::vector4& a, const vek::vector4& b);
void buildBoxNormals(vek::vector4 (&out)[24]);
// Texture corners per face, each face mirrored at random (cosmetic source).
void buildBoxTexCoords(vek::vector2 (&out)[24]);
// Draws the array as 24 quads' corners.
void drawBoxArray(const BoxVertex (&v)[24]);
// Draws with the model-view matrix multiplied by m, restored afterwards.
void drawBoxArray(const BoxVertex (&v)[24], const vek::matrix44& m);

template <class T>
class Box : public T {
public:
    template <class... A>
    explicit Box(A&&... a) : T(std::forward<A>(a)...) {}

    virtual void setBox(const vek::Box& b) {
        box_ = b;
        vek::vector4 p[24], n[24];
        vek::vector2 t[24];
        buildVertices(p, b.max, b.min);
        buildNormals(n, b.max, b.min);
        buildTexCoords(t, b.max, b.min);
        for (int i = 0; i < 24; ++i)
            vertices_[i] = BoxVertex{t[i].x, t[i].y, n[i].x, n[i].y, n[i].z, p[i].x, p[i].y, p[i].z};
        built_ = true;
    }
    virtual void buildVertices(vek::vector4 (&out)[24], const vek::vector4& a, const vek::vector4& b) {
        buildBoxVertices(out, a, b);
    }
    virtual void buildNormals(vek::vector4 (&out)[24], const vek::vector4&, const vek::vector4&) {
        buildBoxNormals(out);
    }
    virtual void buildTexCoords(vek::vector2 (&out)[24], const vek::vector4&, const vek::vector4&) {
        buildBoxTexCoords(out);
    }
    virtual void drawBox() {
        if (built_) drawBoxArray(vertices_);
    }
    // drawBox inside the object's matrix: what a subclass adds to drawBox
    // (spikes, heads, hulls) is drawn with the box.
    virtual void draw() {
        vek::ModelviewMatrixSaver saver;
        glMultMatrixf(this->getMatrix().data());
        drawBox();
    }
    // In the object's space.
    virtual float getVolume() { return box_.getVolume(); }
    // The world centre of the box.
    virtual vek::vector4 getCenter() { return vek::matrix44::transform(this->getMatrix(), box_.getCenter()); }
    virtual bool call(const std::string& name, const boost::any& value) {
        if (name == "setBox") return setExact<vek::Box>(value, [this](const vek::Box& b) { setBox(b); });
        return T::call(name, value);
    }

    const vek::Box& getBox() const { return box_; }
    bool isBuilt() const { return built_; }
    const BoxVertex (&getVertices() const)[24] { return vertices_; }

private:
    BoxVertex vertices_[24];
    bool built_ = false;
    vek::Box box_;
};

// An oriented box model following the object's matrix and box.
template <class T>
class HaveBoxCollision : public T {
public:
    class collision_t : public vek::BoxCollisionModel {
    public:
        int getType() override { return kind; }
        int32_t kind = vek::ICollisionModel::TYPE_BOX;
    };

    template <class... A>
    explicit HaveBoxCollision(A&&... a) : T(std::forward<A>(a)...) {}

    // The model takes the matrix, its rigid inverse and the box; its world
    // bounds are rebuilt at the next ask.
    virtual bool updateCollision() {
        const vek::matrix44& m = this->getMatrix();
        vek::matrix44 inv = m;
        inv.invertRigid();
        model_.set(this->getBox(), m, inv);
        return true;
    }
    virtual void setCollisionEnabled(bool on) { model_.kind = on ? vek::ICollisionModel::TYPE_BOX : 0; }
    vek::ICollisionModel* getCollisionModel() override { return &model_; }

private:
    collision_t model_;
};

// A box effect hanging under an enemy, drawn by that enemy inside its own
// model-view matrix; never in the Game's draw list.
class BoxModel : public HaveParent<Box<HavePosition<IEffect>>> {
public:
    explicit BoxModel(GameObject* owner);
    float getDrawPriority() override { return -1.0f; }
    // The relative translation only: the owner's matrix is already current.
    void updateMatrix(vek::matrix44& m) override;
};

// A KillMessage to the object when its screen position is not strictly
// inside the 640 x 480 screen grown by the margins: (x, y) right and bottom,
// (z, w) the left and top corner (so (50, 50, -50, -50) grows every side by 50).
void killIfOutside(const vek::vector4& margins, GameObject* object);
// The screen grown by the same margin on every side.
void killIfOutside(float margin, GameObject* object);
// Grown by half.x left and right, half.y top and bottom.
void killIfOutside(const vek::vector2& half, GameObject* object);

} // namespace strivalon
