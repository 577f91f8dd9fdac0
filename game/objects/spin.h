#pragma once
// Spinning: about an axis, a tumbling axis that itself turns, drifting
// spinning blocks, and parts that hand their damage to the parent.
#include <string>
#include <utility>

#include <boost/any.hpp>

#include "game/frame/play/scrollstate.h"
#include "game/objects/motion.h"
#include "game/objects/position.h"
#include "game/objects/properties.h"

namespace strivalon {

// m := R acting first, R the rotation by degrees about the unit axis.
vek::matrix44& rotateAxis(const vek::vector4& axis, vek::matrix44& m, float degrees);

// An axis from three draws of the Game's random source: the first goes to z,
// the last to x.
vek::vector4 randomAxis();

template <class T>
class HaveSpinAttrib : public T {
public:
    template <class... A>
    explicit HaveSpinAttrib(A&&... a) : T(std::forward<A>(a)...) {
        setAxis(randomAxis());
    }

    virtual void setAxis(const vek::vector4& v) {
        this->setMatrixDirty();
        axis_ = v;
        axis_.normalize();
        axis_.w = 0.0f;
    }
    virtual void setRotate(float degrees) {
        this->setMatrixDirty();
        angle_ = degrees;
    }
    virtual void setRotateSpeed(float degrees) { speed_ = degrees; }
    virtual void rotate(float delta) { setRotate(angle_ + delta); }

    void updateMatrix(vek::matrix44& m) override {
        T::updateMatrix(m);
        rotateAxis(axis_, m, angle_);
    }
    void onUpdate(UpdateMessage* m) override {
        T::onUpdate(m);
        rotate(speed_);
    }
    bool call(const std::string& name, const boost::any& value) override {
        if (name == "setAxis") return setExact<vek::vector4>(value, [this](const vek::vector4& v) { setAxis(v); });
        if (name == "setRotate") {
            setRotate(takeValue<float>(value));
            return true;
        }
        if (name == "setRotateSpeed") {
            setRotateSpeed(takeValue<float>(value));
            return true;
        }
        return T::call(name, value);
    }
    std::string dump() override {
        std::string s = T::dump();
        appendf(s, "  axis: %.2f, %.2f, %.2f\n", axis_.x, axis_.y, axis_.z);
        appendf(s, "  rot: %.2f\n", angle_);
        appendf(s, "  rotspeed: %.2f\n", speed_);
        return s;
    }

    const vek::vector4& getAxis() const { return axis_; }
    float getRotate() const { return angle_; }
    float getRotateSpeed() const { return speed_; }

private:
    vek::vector4 axis_{0.0f, 0.0f, 0.0f, 1.0f};
    float angle_ = 0.0f;
    float speed_ = 0.0f;
};

// A tumble: the model turns about turnAxis by the total angle, and turnAxis
// turns about precessionAxis by the speed every frame.
template <class T>
class HaveSpinAttrib2 : public T {
public:
    template <class... A>
    explicit HaveSpinAttrib2(A&&... a) : T(std::forward<A>(a)...) {
        setTurnAxis(randomAxis());
        setPrecessionAxis(randomAxis());
    }

    void setTurnAxis(const vek::vector4& v) { turnAxis_ = unit(v); }
    void setPrecessionAxis(const vek::vector4& v) { precessionAxis_ = unit(v); }
    void setSpinSpeed(float degrees) { speed_ = degrees; }
    float getSpinSpeed() const { return speed_; }
    float getTotal() const { return total_; }
    const vek::vector4& getTurnAxis() const { return turnAxis_; }
    const vek::vector4& getPrecessionAxis() const { return precessionAxis_; }

    void onUpdate(UpdateMessage* m) override {
        T::onUpdate(m);
        tumble();
    }
    // Replaces the base's: only the world position reaches the model matrix.
    void updateMatrix(vek::matrix44& m) override {
        const vek::vector4& p = this->getPosition();
        m.translate(p.x, p.y, p.z);
        rotateAxis(turnAxis_, m, total_);
    }

protected:
    void tumble() {
        vek::matrix44 p;
        rotateAxis(precessionAxis_, p, speed_);
        turnAxis_ = vek::matrix44::transform(p, turnAxis_);
        total_ += speed_;
        this->setMatrixDirty();
    }

private:
    vek::vector4 unit(const vek::vector4& v) {
        this->setMatrixDirty();
        vek::vector4 u = v;
        u.normalize();
        u.w = 0.0f;
        return u;
    }

    vek::vector4 turnAxis_{0.0f, 0.0f, 0.0f, 1.0f};
    vek::vector4 precessionAxis_{0.0f, 0.0f, 0.0f, 1.0f};
    float total_ = 0.0f;
    float speed_ = 0.0f;
};

// Spinning blocks that drift by their velocity, settle into the play plane
// and may travel with the scrolling.
template <class T>
class SpinningBlockAttrib : public HaveVelocity<HaveSpinAttrib<T>> {
    typedef HaveVelocity<HaveSpinAttrib<T>> Base;

public:
    template <class... A>
    explicit SpinningBlockAttrib(A&&... a) : Base(std::forward<A>(a)...) {
        this->setMaxSpeed(3.0f);
        this->setSpeedDecay(0.98f);
    }

    virtual void drift() {
        const vek::vector4 r = this->getRelativePosition();
        const vek::vector4& v = this->getVel();
        this->setPosition(vek::vector4(r.x + v.x, r.y + v.y, (r.z + v.z) * 0.98f, r.w));
    }
    void onUpdate(UpdateMessage* m) override {
        Base::onUpdate(m);
        drift();
        if (!followScroll_) return;
        const vek::vector4 s = vek::matrix44::transform(this->getParentInverseMatrix(), scrollStep);
        const vek::vector4& r = this->getRelativePosition();
        this->setPosition(vek::vector4(s.x + r.x, s.y + r.y, s.z + r.z, 1.0f));
    }

    void setFollowScroll(bool on) { followScroll_ = on; }
    bool getFollowScroll() const { return followScroll_; }

private:
    bool followScroll_ = false;
};

// Draws the resource model "cube" under the matrix (modelview saved and
// restored); false, drawing nothing, when there is no such model.
bool drawCubeModel(const vek::matrix44& m);

// Drawn as the resource model "cube" under its own matrix; without the
// model, as its base draws.
template <class T>
class SpinningCube : public T {
public:
    template <class... A>
    explicit SpinningCube(A&&... a) : T(std::forward<A>(a)...) {}
    void draw() override {
        if (!drawCubeModel(this->getMatrix())) T::draw();
    }
};

} // namespace strivalon
