#pragma once
// Where an object is: a position with a lazily built model matrix, a parent
// whose world matrix it follows, and the position/rotation/scale of sprites.
#include <string>
#include <type_traits>
#include <utility>

#include <boost/any.hpp>

#include "game/frame/play/messenger.h"
#include "game/objects/interfaces.h"
#include "game/objects/properties.h"
#include "game/objects/refcounter.h"
#include "vek/matrix.h"
#include "vek/vector.h"

namespace strivalon {

template <class T> class Dummy;

// Stand-alone objects drawn by their owner: counted, no messages, no Game.
template <>
class Dummy<RefCounter> : public RefCounter {
public:
    virtual void update() {}
    virtual void draw() {}
    virtual vek::matrix44& getMatrix() = 0;
    virtual GameObject* getParent() { return nullptr; }
    virtual bool call(const std::string&, const boost::any&) { return false; }
    virtual std::string dump() { return className(typeid(*this)) + "\n"; }
    virtual vek::vector4& getPosition() = 0;
};

template <class T>
constexpr bool isGameObjectStack = std::is_base_of<GameObject, T>::value;

// The mix-ins below also sit on Object and Dummy<RefCounter>, where some of
// their operations are new rather than overrides: they carry no override marks.

// A position and a model matrix rebuilt only after a change.
template <class T>
class HavePosition : public T {
public:
    template <class... A>
    explicit HavePosition(A&&... a) : T(std::forward<A>(a)...) {}

    virtual vek::vector4& getPosition() { return position_; }
    virtual vek::matrix44& getMatrix() {
        if (dirty_) {
            dirty_ = false;
            matrix_ = vek::matrix44();
            updateMatrix(matrix_);
        }
        return matrix_;
    }
    virtual void setPosition(const vek::vector4& v) {
        position_ = v;
        dirty_ = true;
    }
    virtual void move(const vek::vector4& delta) { setPosition(getPosition() + delta); }
    virtual void updateMatrix(vek::matrix44& m) { m.translate(position_.x, position_.y, position_.z); }

    virtual bool call(const std::string& name, const boost::any& value) {
        if (name == "setPosition")
            return setExact<vek::vector4>(value, [this](const vek::vector4& v) { setPosition(v); });
        if (name == "move") return setExact<vek::vector4>(value, [this](const vek::vector4& v) { move(v); });
        return T::call(name, value);
    }
    virtual std::string dump() {
        std::string s = T::dump();
        const vek::vector4& p = getPosition();
        appendf(s, "  pos: %.2f, %.2f, %.2f\n", p.x, p.y, p.z);
        return s;
    }

protected:
    void setMatrixDirty() { dirty_ = true; }
    bool isMatrixDirty() const { return dirty_; }

private:
    vek::vector4 position_;
    vek::matrix44 matrix_;
    bool dirty_ = true;
};

// Follows a parent's world matrix; its own position becomes relative to the
// parent. A parent layer is held by a reference while it is the parent.
template <class T>
class HaveParent : public T {
public:
    template <class... A>
    explicit HaveParent(A&&... a) : T(std::forward<A>(a)...) {}

    GameObject* getParent() override { return parent_; }

    void setParent(GameObject* p) {
        // The same layer again would be released before it is retained,
        // killing a layer that only this child holds.
        if (p && p == parent_) {
            setParentMatrix(p->getMatrix());
            return;
        }
        releaseParentLayer();
        if (ILayer* l = asLayer(p)) {
            l->retain();
            retained_ = true;
        }
        parent_ = p;
        if (p) setParentMatrix(p->getMatrix());
    }

    vek::vector4& getPosition() override {
        if (worldDirty_) {
            worldDirty_ = false;
            computeWorldPosition(world_);
        }
        return world_;
    }
    void setPosition(const vek::vector4& v) override {
        T::setPosition(v);
        worldDirty_ = true;
    }
    virtual vek::vector4& getRelativePosition() { return T::getPosition(); }
    virtual void computeWorldPosition(vek::vector4& out) {
        out = vek::matrix44::transform(getParentMatrix(), getRelativePosition());
    }
    virtual void setParentMatrix(const vek::matrix44& m) {
        parentMatrix_ = m;
        worldDirty_ = true;
        this->setMatrixDirty();
    }
    virtual vek::matrix44& getParentMatrix() { return parentMatrix_; }
    // A layer's cached inverse, otherwise the stored parent matrix inverted
    // into storage of this object.
    virtual vek::matrix44& getParentInverseMatrix() {
        if (ILayer* l = asLayer(parent_)) return l->getInverseMatrix();
        parentInverse_ = parentMatrix_;
        parentInverse_.invert();
        return parentInverse_;
    }
    void updateMatrix(vek::matrix44& m) override {
        m = getParentMatrix() * m;
        const vek::vector4& r = getRelativePosition();
        m.translate(r.x, r.y, r.z);
    }
    virtual void destroy() {
        if (IThreadSpecificMethod* t = this->getThreadSpecificMethod()) t->destroy(nullptr, this, 0);
    }
    virtual void kill() {
        if (IThreadSpecificMethod* t = this->getThreadSpecificMethod()) t->kill(nullptr, this);
    }

    void onUpdate(UpdateMessage* m) override {
        T::onUpdate(m);
        if (!parent_) return;
        setParentMatrix(parent_->getMatrix());
        if (parent_->isDestroyed()) destroy();
        else if (parent_->isDead()) kill();
        else return;
        releaseParentLayer();
        parent_ = nullptr;
    }
    void onKill(KillMessage* m) override {
        // The pointer stays; the reference is given back once.
        releaseParentLayer();
        T::onKill(m);
    }

    bool call(const std::string& name, const boost::any& value) override {
        if (name == "setParent") {
            setParent(takeValue<GameObject*>(value));
            return true;
        }
        return T::call(name, value);
    }
    std::string dump() override {
        std::string s = T::dump();
        const vek::vector4& r = getRelativePosition();
        appendf(s, "  relpos: %.2f, %.2f, %.2f\n", r.x, r.y, r.z);
        if (parent_) appendf(s, "  parent: %s\n", classNameOf(*parent_).c_str());
        else s += "  parent: none\n";
        return s;
    }

private:
    void releaseParentLayer() {
        if (!retained_) return;
        retained_ = false;
        if (ILayer* l = asLayer(parent_)) l->release();
    }

    GameObject* parent_ = nullptr;
    bool retained_ = false;
    vek::vector4 world_;
    vek::matrix44 parentMatrix_;
    vek::matrix44 parentInverse_;
    bool worldDirty_ = false;
};

// Euler rotation (degrees) in column-vector form R = Rz Rx Ry: a point turns
// about y first, then x, then z. m := R acting first.
void rotateEuler(vek::matrix44& m, const vek::vector4& degrees);

template <class T> class HaveTransform;

// Position, rotation and scale of light-weight sprites (not game objects).
template <>
class HaveTransform<Object> : public Object {
public:
    virtual vek::vector4& getPosition() { return position_; }
    virtual vek::vector4& getRotate() { return rotation_; }
    virtual vek::vector4& getScale() { return scale_; }
    virtual void setPosition(const vek::vector4& v) { position_ = v; dirty_ = true; }
    virtual void setRotate(const vek::vector4& v) { rotation_ = v; dirty_ = true; }
    virtual void setScale(const vek::vector4& v) { scale_ = v; dirty_ = true; }
    virtual void move(const vek::vector4& delta) { setPosition(getPosition() + delta); }
    virtual void updateMatrix(vek::matrix44& m) {
        m.translate(position_.x, position_.y, position_.z);
        rotateEuler(m, rotation_);
        m.scale(scale_.x, scale_.y, scale_.z);
    }
    virtual vek::matrix44& getMatrix() {
        if (dirty_) {
            dirty_ = false;
            matrix_ = vek::matrix44();
            updateMatrix(matrix_);
        }
        return matrix_;
    }

    bool call(const std::string& name, const boost::any& value) override;
    std::string dump() override;

protected:
    void setMatrixDirty() { dirty_ = true; }

private:
    vek::vector4 position_;
    vek::vector4 rotation_;
    vek::vector4 scale_{1.0f, 1.0f, 1.0f, 1.0f};
    vek::matrix44 matrix_;
    bool dirty_ = true;
};

} // namespace strivalon
