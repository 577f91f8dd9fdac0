/*
 * Ages, fades and places short-lived sprites. Each concrete constructor adds its particle to the
 * live list of the ParticleSet for that type; after that sync() advances it one frame and sets
 * dead once it is used up, while writeSprite() turns its state into sprite colour. Rings come from
 * new, flashes and explosions from their type's TCache.
 */
#include "game/objects/sparks.h"

#include "game/frame/play/scrollstate.h"
#include "game/objects/spawn.h"
#include "vek/random.h"

namespace strivalon {

template <class T>
void joinSet(T* p) {
    ParticleSet<T>::getInstance().live.push_back(p);
}

void writeFadeColour(Sprite& s, float alpha) {
    const float a = alpha < 1.0f ? alpha : 1.0f;
    s.color[0] = s.color[1] = s.color[2] = 255;
    // The casts truncate: an alpha of 0.5 gives 127, and 1.5 is first cut to 1 and gives 255.
    s.color[3] = static_cast<unsigned char>(static_cast<int>(a * 255.0f));
}

// ---- Flash

Flash::Flash() { joinSet(this); }

void Flash::sync() {
    size -= 2.0f;
    setScale(vek::vector4(size, size, size));
    if (size <= 0.0f) dead = true;
}

Flash* spawnFlash(const vek::vector4& position, float size) {
    Flash* f = TCache<Flash>::getInstance().create();
    f->setPosition(position);
    f->size = size;
    f->setScale(vek::vector4(size, size, size));
    return f;
}

// ---- rings

RingBase::RingBase() = default;

// Growth is added before the test, so a ring born at size 0 survives its first frame. With alpha
// 1.5 and a decay of 0.06 a ring lasts about 25 frames, opaque for the first eight, and reaches a
// size near 87 at a growth of 3.5.
void RingBase::sync() {
    setMatrixDirty();
    alpha -= alphaDecay;
    size += growth;
    setScale(vek::vector4(size, size, size));
    if (size <= 0.0f || alpha <= 0.0f) dead = true;
}

void RingBase::writeSprite(Sprite& s) {
    Particle::writeSprite(s);
    writeFadeColour(s, alpha);
}

RedRing::RedRing(const vek::vector4& position, float g, float decay) {
    size = 0.0f;
    setScale(vek::vector4(0.0f, 0.0f, 0.0f));
    growth = g;
    alphaDecay = decay;
    setPosition(position);
    joinSet(this);
}

BlueRing::BlueRing(const vek::vector4& position) {
    size = 0.0f;
    setScale(vek::vector4(0.0f, 0.0f, 0.0f));
    growth = 3.5f;
    alphaDecay = 0.06f;
    setPosition(position);
    joinSet(this);
}

RedRing* spawnLargeRedRing(const vek::vector4& p) { return new RedRing(p, 8.0f, 0.02f); }
RedRing* spawnMediumRedRing(const vek::vector4& p) { return new RedRing(p, 5.0f, 0.04f); }
RedRing* spawnRedRing(const vek::vector4& p) { return new RedRing(p, 3.5f, 0.06f); }
BlueRing* spawnBlueRing(const vek::vector4& p) { return new BlueRing(p); }

// ---- explosions

Explode::Explode() {
    setRotate(vek::vector4(360.0f * randomFloat(), 0.0f, 0.0f));
    setScale(vek::vector4(50.0f, 50.0f, 50.0f));
    joinSet(this);
}

CubeExplode::CubeExplode() {
    setRotate(vek::vector4(360.0f * randomFloat(), 0.0f, 0.0f));
    setScale(vek::vector4(35.0f, 35.0f, 35.0f));
    // Set here for every cube explosion; an Explode gets its velocity from spawnExplodes().
    setRandomVelocity(1.5f);
    joinSet(this);
}

void spawnExplodes(int32_t count, const vek::Box& box, const vek::matrix44& matrix) {
    for (int32_t i = 0; i < count; ++i) {
        // Separate statements fix the order of the random draws, which constructor arguments would
        // leave unspecified.
        const float rx = randomFloat();
        const float ry = randomFloat();
        const float rz = randomFloat();
        const vek::vector4 local(box.min.x + rx * (box.max.x - box.min.x), box.min.y + ry * (box.max.y - box.min.y),
                                 box.min.z + rz * (box.max.z - box.min.z));
        Explode* e = TCache<Explode>::getInstance().create();
        e->setPosition(vek::matrix44::transform(matrix, local));
        e->setRandomVelocity(1.5f);
        ++spawnCounts().explodes;
    }
}

// ---- BlueParticle

BlueParticle::BlueParticle() {
    setScale(vek::vector4(7.5f, 7.5f, 7.5f));
    joinSet(this);
}

// With the default values alpha runs out first, after about 10 frames, when size has only fallen
// from 7.5 to 5.
void BlueParticle::sync() {
    ++frame;
    const vek::vector4& p = getPosition();
    setPosition(vek::vector4(p.x + velocity.x + scrollStep.x, p.y + velocity.y + scrollStep.y,
                             p.z + velocity.z + scrollStep.z));
    size -= 0.25f;
    setScale(vek::vector4(size, size, size));
    alpha -= alphaDecay;
    if (alpha <= 0.0f || size <= 0.0f) dead = true;
}

void BlueParticle::writeSprite(Sprite& s) {
    Particle::writeSprite(s);
    writeFadeColour(s, alpha);
}

} // namespace strivalon
