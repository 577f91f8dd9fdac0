#pragma once
// Taking hits: life and the per-frame damage with the player who dealt it,
// the hit flash and life bar, invincibility with its glow, and poly-line trails.
#include <deque>
#include <string>
#include <utility>

#include <boost/any.hpp>

#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/objects/object.h"
#include "game/objects/properties.h"
#include "vek/texture.h"
#include "vek/vector.h"

namespace strivalon {

// Front material emission (RGBA in x, y, z, w).
void setEmission(const vek::vector4& rgba);
// The hit-flash tint for a flash count and the damage of the frame.
vek::vector4 hitFlashColour(int32_t flashCount, float damage);
// Life bar: 0.2 screen units a point of life, 5 high, at the projected centre.
void drawLifeBar(const vek::vector4& centre, float life);
// The poly-line ribbon from the oldest point to the newest, facing the camera.
void drawPolyLineRibbon(const std::deque<vek::vector4>& points, float width, vek::ITexture* texture);

template <class T>
class Breakable : public T {
public:
    template <class... A>
    explicit Breakable(A&&... a) : T(std::forward<A>(a)...) {}

    virtual float getLife() { return life_; }
    virtual bool isDamaged() { return getDamage() > 0.0f; }
    virtual float getDamage() { return damage_; }
    virtual void setDamage(float d) { damage_ = d; }
    virtual void setLife(float l) { life_ = l; }
    virtual void damage(float amount) {
        if (amount <= 0.0f) return;
        damage_ += amount;
        life_ -= amount;
    }
    virtual void destroyBy(GameObject* who) {
        if (IThreadSpecificMethod* t = this->getThreadSpecificMethod()) t->destroy(who, this, 0);
    }

    // The hitter is found before any message is handled: the last queued
    // DamageMessage from a player.
    void sync() override {
        damage_ = 0.0f;
        hitter_ = nullptr;
        const MessageQueue& q = this->getQueue();
        for (size_t i = 0; i < q.size(); ++i) {
            if (i + 4 < q.size()) __builtin_prefetch(q[i + 4]);
            if (q[i]->getType() == MESSAGE_DAMAGE && isPlayer(q[i]->from)) hitter_ = q[i]->from;
        }
        this->processMessages();
    }
    // Once life is gone further hits do nothing, so the object is destroyed once.
    void onDamage(DamageMessage* m) override {
        if (life_ <= 0.0f) return;
        damage(m->amount);
        if (life_ <= 0.0f) destroyBy(hitter_ ? hitter_ : m->from);
    }
    bool call(const std::string& name, const boost::any& value) override {
        if (name == "setLife") {
            setLife(takeValue<float>(value));
            return true;
        }
        return T::call(name, value);
    }
    std::string dump() override {
        std::string s = T::dump();
        appendf(s, "  life: %.2f\n", getLife());
        return s;
    }

    GameObject* getHitter() const { return hitter_; }

private:
    float damage_ = 0.0f;
    float life_ = 1.0f;
    GameObject* hitter_ = nullptr;
};

// Glows while damaged (the tint alternates every two frames) and shows the
// life bar for 60 frames after a hit. Draw-only state: the count and the frame.
template <class T>
class HaveHitFlash : public T {
public:
    template <class... A>
    explicit HaveHitFlash(A&&... a) : T(std::forward<A>(a)...) {}

    void damage(float amount) override {
        if (amount <= 0.0f) return;
        T::damage(amount);
        if (IGame* g = getGame()) lastHitFrame_ = static_cast<int32_t>(g->getFrame());
    }
    void draw() override {
        const bool damaged = this->isDamaged();
        // The count also sets the explosions of some parts: a draw's warm-up leaves it.
        const bool counts = !drawWarmingUp();
        if (damaged) {
            setEmission(hitFlashColour(flashCount_, this->getDamage()));
            T::draw();
            setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
            if (counts) ++flashCount_;
        } else {
            T::draw();
            if (counts) flashCount_ = 0;
        }
        IGame* g = getGame();
        if (g && static_cast<int64_t>(g->getFrame()) <= static_cast<int64_t>(lastHitFrame_) + 60) drawLifeGauge();
    }
    virtual void drawLifeGauge() { drawLifeBar(this->getCenter(), this->getLife()); }

    int32_t getLastHitFrame() const { return lastHitFrame_; }
    int32_t getFlashCount() const { return flashCount_; }

private:
    int32_t flashCount_ = 0;
    int32_t lastHitFrame_ = 0;
};

// Ignores damage while invincible (the flag starts set); the glow eases
// towards a blue-white while invincible and fades out otherwise.
template <class T>
class HaveInvincibleMode : public T {
public:
    template <class... A>
    explicit HaveInvincibleMode(A&&... a) : T(std::forward<A>(a)...) {}

    virtual void setGlowColor(const vek::vector4& c) { glow_ = c; }
    // Shows a change of the flag: white when it is about to be set, yellow when cleared.
    virtual void flashGlow(bool on) {
        if (on && invincible_) return;
        glow_ = on ? vek::vector4(1.5f, 1.5f, 1.5f, 1.0f) : vek::vector4(2.0f, 2.0f, 0.0f, 1.0f);
    }
    virtual void updateGlow() {
        if (invincible_) {
            glow_.x += (0.4f - glow_.x) * 0.05f;
            glow_.y += (0.4f - glow_.y) * 0.05f;
            glow_.z += (0.5f - glow_.z) * 0.05f;
        } else {
            glow_.x -= glow_.x * 0.05f;
            glow_.y -= glow_.y * 0.05f;
            glow_.z -= glow_.z * 0.05f;
        }
    }
    void draw() override {
        if (glow_.x > 0.01f) {
            setEmission(glow_);
            T::draw();
            setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
        } else {
            T::draw();
        }
    }
    void onUpdate(UpdateMessage* m) override {
        T::onUpdate(m);
        updateGlow();
    }
    void onDamage(DamageMessage* m) override {
        if (!invincible_) T::onDamage(m);
    }
    std::string dump() override {
        std::string s = T::dump();
        appendf(s, "  invincible: %s\n", invincible_ ? "true" : "false");
        return s;
    }

    bool isInvincible() const { return invincible_; }
    void setInvincible(bool on) { invincible_ = on; }
    const vek::vector4& getGlowColor() const { return glow_; }

private:
    bool invincible_ = true;
    vek::vector4 glow_{0.0f, 0.0f, 0.0f, 1.0f};
};

// The last 20 positions, drawn as a glowing ribbon.
template <class T>
class PolyLine : public T {
public:
    template <class... A>
    explicit PolyLine(A&&... a) : T(std::forward<A>(a)...) {}

    void setPosition(const vek::vector4& p) override {
        T::setPosition(p);
        if (points_.size() != static_cast<size_t>(pointCount_)) {
            points_.resize(static_cast<size_t>(pointCount_), p);
        } else {
            points_.push_back(p);
            points_.pop_front();
        }
    }
    void draw() override { drawPolyLine(); }
    virtual void drawPolyLine() { drawPolyLineRibbon(points_, width_, texture_.get()); }

    const std::deque<vek::vector4>& getPoints() const { return points_; }
    void setPointCount(int32_t n) { pointCount_ = n; }
    void setWidth(float w) { width_ = w; }
    float getWidth() const { return width_; }
    void setTexture(const vek::Ref<vek::ITexture>& t) { texture_ = t; }

private:
    std::deque<vek::vector4> points_;
    int32_t pointCount_ = 20;
    float width_ = 15.0f;
    vek::Ref<vek::ITexture> texture_;
};

} // namespace strivalon
