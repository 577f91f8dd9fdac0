#pragma once
// Stage effects: blinking arrow markers with their captions, the gravity
// well and the burst of a burst mine.
#include <cstdint>

#include "game/objects/interfaces.h"
#include "game/objects/position.h"
#include "game/objects/sparks.h"

namespace strivalon {

// A marker follows its owner, or drifts with the scene without one; it
// fades out over its last 15 frames, or over 15 frames once its owner dies.
template <class T>
class ArrowBase : public Cached<T> {
public:
    static constexpr uint32_t kFadeFrames = 15;
    void sync() override;
    void writeSprite(Sprite& s) override;

    uint32_t age = 0;
    GameObject* owner = nullptr;
    vek::vector4 offset{0, 0, 0, 1};
    float phase = 0.0f;
    float fade = 0.0f;
    bool fading = false;
    uint32_t lifetime = 0;

protected:
    bool blinks_ = true;
};

template <class T>
class ArrowDrawer : public ParticleSet<T> {
public:
    float getDrawPriority() override { return 5.0f; }
    void drawSprites() override { drawTexturedSprites(this->sprites_, T::texture(), false); }
};

class Arrow : public ArrowBase<Arrow> {
public:
    typedef ArrowDrawer<Arrow> Drawer;
    static const char* texture() { return "11_arrow.png"; }
    Arrow();
};

class ArrowBreak : public ArrowBase<ArrowBreak> {
public:
    typedef ArrowDrawer<ArrowBreak> Drawer;
    static const char* texture() { return "11_break.png"; }
    ArrowBreak();
};

class ArrowShoot : public ArrowBase<ArrowShoot> {
public:
    typedef ArrowDrawer<ArrowShoot> Drawer;
    static const char* texture() { return "11_shoot.png"; }
    ArrowShoot();
};

// Kind 1 adds a "break" caption, kind 2 a "shoot" caption; others none.
Arrow* spawnArrow(const vek::vector4& position, uint32_t lifetime, float angle, float size, int32_t kind);
// An arrow with a "shoot" caption, both following the object.
Arrow* spawnArrowAt(GameObject* object, const vek::vector4& offset, float angle, uint32_t lifetime);

// Pulls every solid inside its radius towards its centre in x and y.
class Gravity : public HavePosition<IEffect> {
public:
    Gravity();
    void onUpdate(UpdateMessage* m) override;
    void draw() override;
    float getDrawPriority() override { return 6.0f; }

    float strength = 0.035f;
    float radius = 300.0f;
    int32_t life = 360;
};

// Damages every solid but fragments touching its sphere while young.
class MineBurst : public HavePosition<IEffect> {
public:
    MineBurst();
    void onUpdate(UpdateMessage* m) override;
    void draw() override;

    int32_t duration = 60;
    float radius = 30.0f;
    float damage = 0.5f;
    int32_t age = 0;
};

} // namespace strivalon
