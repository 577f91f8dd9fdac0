#pragma once
// Sparks, rings and explosion sprites: additive camera-facing particles.
#include <cstdint>

#include "game/objects/cache.h"
#include "game/objects/particle.h"
#include "game/frame/play/scrollstate.h"
#include "vek/box.h"
#include "vek/random.h"

namespace strivalon {

// A particle of a cached type returns to its cache when disposed.
template <class T>
class Cached : public Particle {
public:
    void dispose() override { TCache<T>::getInstance().recycle(static_cast<T*>(this)); }
};

// A drawer of type T with its texture.
template <class T>
class SpriteDrawer : public ParticleSet<T> {
public:
    float getDrawPriority() override { return 5.0f; }
    void drawSprites() override { drawTexturedSprites(this->sprites_, T::texture()); }
};

// Shrinks by 2 a frame from its size; gone at 0.
class Flash : public Cached<Flash> {
public:
    typedef SpriteDrawer<Flash> Drawer;
    static const char* texture() { return "flare.png"; }
    Flash();
    void sync() override;
    float size = 0.0f;
};

class RingBase : public Particle {
public:
    RingBase();
    void sync() override;
    // Opaque while the alpha is 1 or more, fading below.
    void writeSprite(Sprite& s) override;
    float size = 10.0f, growth = 2.0f, alpha = 1.5f, alphaDecay = 0.01f;
};

class RedRing : public RingBase {
public:
    typedef SpriteDrawer<RedRing> Drawer;
    static const char* texture() { return "ring_r.png"; }
    RedRing(const vek::vector4& position, float growth, float alphaDecay);
};

class BlueRing : public RingBase {
public:
    typedef SpriteDrawer<BlueRing> Drawer;
    static const char* texture() { return "ring_b.png"; }
    explicit BlueRing(const vek::vector4& position);
};

// A drawer of atlas sprites of type T: each quad cut to its tile's cell.
template <class T>
class AtlasDrawer : public ParticleSet<T> {
public:
    float getDrawPriority() override { return 5.0f; }
    void drawSprites() override {
        drawTexturedSprites(this->sprites_, T::texture(), true, static_cast<int>(T::columns), static_cast<int>(T::rows));
    }
};

// Atlas frames of an explosion drifting by its velocity and the scroll.
template <class T, uint32_t Columns, uint32_t Rows, uint32_t Frames>
class AtlasSprite : public Cached<T> {
public:
    static const uint32_t columns = Columns, rows = Rows;
    void sync() override {
        const vek::vector4& p = this->getPosition();
        this->setPosition(vek::vector4(p.x + velocity.x + scrollStep.x, p.y + velocity.y + scrollStep.y,
                                       p.z + velocity.z + scrollStep.z));
        if (++frame > Frames) this->dead = true;
    }
    void writeSprite(Sprite& s) override {
        Particle::writeSprite(s);
        const uint32_t i = frame == 0 ? 0 : frame - 1;
        const uint32_t c = i % Columns, r = i / Columns;
        s.uMin = static_cast<float>(c) / Columns;
        s.uMax = static_cast<float>(c + 1) / Columns;
        s.vMin = static_cast<float>(r) / Rows;
        s.vMax = static_cast<float>(r + 1) / Rows;
        s.cell = static_cast<int32_t>(r * Columns + c);
    }
    // x and y scaled by the square of the speed, z by the speed.
    void setRandomVelocity(float speed) {
        const float r1 = randomFloat();
        const float r2 = randomFloat();
        const float r3 = randomFloat();
        velocity = vek::vector4((r1 - 0.5f) * speed * speed, (r2 - 0.5f) * speed * speed, (r3 - 0.5f) * speed, 1.0f);
    }

    uint32_t frame = 0;
    vek::vector4 velocity;
};

class Explode : public AtlasSprite<Explode, 16, 8, 96> {
public:
    typedef AtlasDrawer<Explode> Drawer;
    static const char* texture() { return "explode2.png"; }
    Explode();
};

class CubeExplode : public AtlasSprite<CubeExplode, 8, 8, 64> {
public:
    typedef AtlasDrawer<CubeExplode> Drawer;
    static const char* texture() { return "explode1.png"; }
    CubeExplode();
};

// The laser's sparks.
class BlueParticle : public Cached<BlueParticle> {
public:
    typedef SpriteDrawer<BlueParticle> Drawer;
    static const char* texture() { return "burnerb.png"; }
    BlueParticle();
    void sync() override;
    void writeSprite(Sprite& s) override;
    uint32_t frame = 0;
    float alphaDecay = 0.2f, alpha = 2.0f, size = 7.5f;
    vek::vector4 velocity;
};

// The sprite colour of a fading alpha: opaque at 1 and above.
void writeFadeColour(Sprite& s, float alpha);

Flash* spawnFlash(const vek::vector4& position, float size);
RedRing* spawnLargeRedRing(const vek::vector4& position);
RedRing* spawnMediumRedRing(const vek::vector4& position);
RedRing* spawnRedRing(const vek::vector4& position);
BlueRing* spawnBlueRing(const vek::vector4& position);

} // namespace strivalon
