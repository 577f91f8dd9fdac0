#pragma once
// Motion: a velocity with a gradual speed limit, a facing direction, and the
// falling of blocks and grounds that bounce or slide off obstacles.
#include <cmath>
#include <string>
#include <utility>

#include <boost/any.hpp>

#include "game/frame/play/scrollstate.h"
#include "game/objects/position.h"
#include "game/objects/properties.h"

namespace strivalon {

// Multiplies into m the rotation that turns the local x axis onto dir.
void rotateToDirection(const vek::vector4& dir, vek::matrix44& m);

// The image of a direction (w = 0) under m.
inline vek::vector4 transformDirection(const vek::matrix44& m, const vek::vector4& d) {
    return vek::matrix44::transform(m, vek::vector4(d.x, d.y, d.z, 0.0f));
}

// Velocity and acceleration, integrated once a frame; the object is not moved.
template <class T>
class HaveVelocity : public T {
public:
    template <class... A>
    explicit HaveVelocity(A&&... a) : T(std::forward<A>(a)...) {}

    virtual void setVel(const vek::vector4& v) { velocity_ = vek::vector4(v.x, v.y, v.z, 0.0f); }
    virtual void setAccel(const vek::vector4& a) { acceleration_ = vek::vector4(a.x, a.y, a.z, 0.0f); }
    virtual void setAccelScale(float f) { accelScale_ = f; }
    virtual void setMaxSpeed(float f) { maxSpeed_ = f; }
    virtual void setSpeedDecay(float f) { speedDecay_ = f; }
    // A world-space change of velocity, expressed in the frame of the first
    // layer above the object.
    virtual void accel(const vek::vector4& d) {
        vek::vector4 local = d;
        if (ILayer* l = asLayer(findLayer(this->getParent()))) local = transformDirection(l->getInverseMatrix(), d);
        setVel(velocity_ + local * accelScale_);
    }

    // Game-object stacks only (a Dummy has no messages).
    virtual void onUpdate(UpdateMessage* m) {
        if constexpr (isGameObjectStack<T>) T::onUpdate(m);
        step();
    }
    virtual void onAccel(AccelMessage* m) { accel(m->vector); }

    virtual bool call(const std::string& name, const boost::any& value) {
        if (name == "setVel") return setExact<vek::vector4>(value, [this](const vek::vector4& v) { setVel(v); });
        if (name == "setAccel")
            return setExact<vek::vector4>(value, [this](const vek::vector4& v) { setAccel(v); });
        if (name == "accel") return setExact<vek::vector4>(value, [this](const vek::vector4& v) { accel(v); });
        return T::call(name, value);
    }
    virtual std::string dump() {
        std::string s = T::dump();
        appendf(s, "  vel: %.2f, %.2f, %.2f\n", velocity_.x, velocity_.y, velocity_.z);
        appendf(s, "  accel: %.2f, %.2f, %.2f\n", acceleration_.x, acceleration_.y, acceleration_.z);
        return s;
    }

    const vek::vector4& getVel() const { return velocity_; }
    const vek::vector4& getAccel() const { return acceleration_; }
    float getMaxSpeed() const { return maxSpeed_; }
    float getSpeedDecay() const { return speedDecay_; }

protected:
    // v += a; a speed at or above the limit shrinks by the decay, never below the limit.
    void step() {
        vek::vector4 v = velocity_ + acceleration_;
        const float s = v.length();
        if (s >= maxSpeed_) {
            const float target = std::fmax(s * speedDecay_, maxSpeed_);
            v = v * (target / s);
        }
        setVel(v);
    }

private:
    vek::vector4 velocity_;
    vek::vector4 acceleration_;
    float accelScale_ = 1.0f;
    float speedDecay_ = 0.98f;
    float maxSpeed_ = 20.0f;
};

// A facing direction: the model's local x axis points along it.
template <class T>
class HaveDirection : public T {
public:
    template <class... A>
    explicit HaveDirection(A&&... a) : T(std::forward<A>(a)...) {
        setDirection(vek::vector4(1.0f, 0.0f, 0.0f, 1.0f));
    }

    virtual void setDirection(const vek::vector4& v) {
        this->setMatrixDirty();
        direction_ = v;
        direction_.normalize();
        if (std::fabs(direction_.x) == 1.0f) direction_.y = 0.001f;
        direction_.normalize();
        direction_.w = 0.0f;
    }
    virtual void updateMatrix(vek::matrix44& m) {
        T::updateMatrix(m);
        rotateToDirection(direction_, m);
    }
    virtual bool call(const std::string& name, const boost::any& value) {
        if (name == "setDirection")
            return setExact<vek::vector4>(value, [this](const vek::vector4& v) { setDirection(v); });
        return T::call(name, value);
    }
    virtual std::string dump() {
        std::string s = T::dump();
        appendf(s, "  dir: %.2f, %.2f, %.2f\n", direction_.x, direction_.y, direction_.z);
        return s;
    }

    const vek::vector4& getDirection() const { return direction_; }

private:
    vek::vector4 direction_{0.0f, 0.0f, 0.0f, 1.0f};
};

vek::matrix44& rotateAxis(const vek::vector4& axis, vek::matrix44& m, float degrees);

// Falling blocks and grounds (T = HaveVelocity<Enemy or Ground>): they move by
// their velocity plus the scroll and bounce or slide off solids. Velocities
// and normals go through the parent inverse as directions (w = 0), so a
// translated parent layer does not fling them.
template <class T>
class HaveFallAttrib : public T {
public:
    template <class... A>
    explicit HaveFallAttrib(A&&... a) : T(std::forward<A>(a)...) {}

    // (No override marks: on the ground chain this one replaces Ground's.)
    // Replaced by fall, which adds the scroll itself.
    virtual void updateRelativePosition() {}

    virtual void fall() {
        const vek::vector4 r = this->getRelativePosition();
        const vek::vector4& v = this->getVel();
        const vek::vector4 t = transformDirection(
            this->getParentInverseMatrix(), vek::vector4(v.x + scrollStep.x, v.y + scrollStep.y, v.z + scrollStep.z));
        this->setPosition(vek::vector4(r.x + t.x, r.y + t.y, (r.z + t.z) * 0.98f, r.w));
    }
    virtual void onUpdate(UpdateMessage* m) {
        T::onUpdate(m);
        fall();
    }
    virtual void onCollide(CollideMessage* m) {
        GameObject* o = m->from;
        if (!isSolid(o) || isFraction(o) || isPlayer(o)) return;
        const float otherVolume = static_cast<Solid*>(o)->getVolume();
        const vek::vector4& n = m->normal;
        vek::vector4 r = this->getRelativePosition();
        vek::vector4 v = this->getVel();
        const float c = dot(v.normalized(), n);
        auto pushOut = [&](float f) {
            const vek::vector4 d = transformDirection(this->getParentInverseMatrix(), n * f);
            r.x += d.x;
            r.y += d.y;
            r.z += d.z;
        };
        if (c < -0.6f) {
            if (otherVolume > 20000.0f) {
                pushOut(v.length() + 0.3f);
                vek::matrix44 flip;
                rotateAxis(n, flip, 180.0f);
                v = transformDirection(flip, vek::vector4(-v.x, -v.y, -v.z));
                v.x *= bounce_;
                v.y *= bounce_;
            }
        } else if (std::fabs(c) < 0.6f) {
            if (slideOnContact_ && this->getVolume() < 27.0f * otherVolume) {
                v = v * 0.9f + n * 0.1f;
                pushOut(2.0f);
            }
        } else if (this->getVolume() < 27.0f * otherVolume) {
            v = v + n * 0.3f;
            pushOut(0.5f);
        }
        v.z = 0.0f;
        this->setPosition(r);
        this->setVel(v);
    }

    void setSlideOnContact(bool on) { slideOnContact_ = on; }
    bool getSlideOnContact() const { return slideOnContact_; }
    void setBounce(float b) { bounce_ = b; }
    float getBounce() const { return bounce_; }

private:
    bool slideOnContact_ = false;
    float bounce_ = 0.1f;
};

} // namespace strivalon
