#pragma once
// Particles: light-weight camera-facing sprites updated and drawn in one
// batch per type by that type's particle set (one game object per type).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/frame/play/game_interface.h"
#include "game/objects/interfaces.h"
#include "game/objects/position.h"

namespace strivalon {

// One sprite: texture rectangle, colour and model matrix at the last writeSprite.
struct Sprite {
    float uMax = 1.0f, vMax = 1.0f, uMin = 0.0f, vMin = 0.0f;
    unsigned char color[4] = {255, 255, 255, 255};
    int32_t cell = -1;   // the atlas tile of an atlas sprite
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// One vertex of the batch, GL_T2F_C4UB_V3F.
struct SpriteVertex {
    float u, v;
    unsigned char color[4];
    float x, y, z;
};

struct AtlasCells;

// The four corners of a sprite: a 2 x 2 square in its local y-z plane.
void buildSpriteQuad(std::vector<SpriteVertex>& out, const Sprite& s);
// The part of that square its atlas cell can show, with the texture
// coordinates cut by the same fractions; nothing for an empty cell.
void buildCutSpriteQuad(std::vector<SpriteVertex>& out, const Sprite& s, const AtlasCells& atlas);
// All records in one interleaved array and one glDrawArrays; the colour is
// opaque white afterwards. With an atlas, each quad cut to its cell.
void drawSpriteBatch(const std::vector<Sprite*>& sprites, const AtlasCells* atlas = nullptr);
// The common frame of the particle drawers: additive, no depth writes, the
// named texture around the batch (depth test off when asked). The sprites
// of an atlas of columns x rows tiles are cut to their tiles' cells.
void drawTexturedSprites(const std::vector<Sprite*>& sprites, const char* texture, bool depthTest = true,
                         int columns = 0, int rows = 0);

template <class T>
class HaveSprite : public T {
public:
    // Facing the camera: translate, billboard, Euler rotation, scale.
    void updateMatrix(vek::matrix44& m) override {
        const vek::vector4& p = this->getPosition();
        m.translate(p.x, p.y, p.z);
        if (IGame* g = getGame()) m = g->getBillboardMatrix() * m;
        rotateEuler(m, this->getRotate());
        const vek::vector4& s = this->getScale();
        m.scale(s.x, s.y, s.z);
    }
    virtual void writeSprite(Sprite& s) { std::copy(this->getMatrix().m, this->getMatrix().m + 16, s.matrix); }

    Sprite sprite;
};

class Particle : public HaveSprite<HaveTransform<Object>> {
public:
    bool dead = false;
};

// The live particles of type T: updated, retired and drawn together. T names
// its drawer class T::Drawer, derived from this.
template <class T>
class ParticleSet : public HavePosition<IEffect> {
public:
    // The current set, made (and joined to the Game) when there is none.
    static ParticleSet& getInstance() {
        if (!current_) new typename T::Drawer();
        return *current_;
    }
    static ParticleSet* getCurrent() { return current_; }

    ParticleSet() {
        current_ = this;
        if (IGame* g = getGame()) g->addObject(this);
    }
    // The particles still live go back to their cache (or are deleted).
    ~ParticleSet() override {
        if (current_ == this) current_ = nullptr;
        for (T* p : live) p->dispose();
    }

    void onUpdate(UpdateMessage*) override {
        const size_t n = live.size();
        for (size_t i = 0; i < n; ++i) {
            // The particles lie all over the heap.
            if (i + 8 < n) __builtin_prefetch(live[i + 8]);
            T* p = live[i];
            p->sync();
            if (p->dead) retired_.push_back(p);
        }
        if (retired_.empty()) return;
        live.erase(std::remove_if(live.begin(), live.end(), [](T* p) { return p->dead; }), live.end());
        for (T* p : retired_) p->dispose();
        retired_.clear();
    }
    void draw() override;
    virtual void drawSprites() { drawSpriteBatch(sprites_); }

    std::vector<T*> live;

protected:
    std::vector<Sprite*> sprites_;

private:
    std::vector<T*> retired_;
    static ParticleSet* current_;
};

template <class T>
ParticleSet<T>* ParticleSet<T>::current_ = nullptr;

void resetColourToWhite();

// Asks for every line of the object at p, to be written.
template <class T>
void prefetchObject(const T* p) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(63);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + sizeof(T) - 1) & ~uintptr_t(63);
    for (uintptr_t a = first; a <= last; a += 64) __builtin_prefetch(reinterpret_cast<const void*>(a), 1);
}

template <class T>
void ParticleSet<T>::draw() {
    // The particles lie all over the heap; each builds its matrix and record
    // in lines that are out of the cache by the draw.
    const size_t n = live.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 8 < n) prefetchObject(live[i + 8]);
        T* p = live[i];
        p->writeSprite(p->sprite);
        sprites_.push_back(&p->sprite);
    }
    if (!sprites_.empty()) {
        drawSprites();
        sprites_.clear();
    }
    resetColourToWhite();
}

// Draws full game objects of one type in one pass; kills itself when its
// last member is gone (and is then no longer the current drawer).
template <class T>
class BatchDrawer : public HavePosition<IEffect> {
public:
    static BatchDrawer& getInstance() {
        if (!current_) new typename T::Drawer();
        return *current_;
    }
    static BatchDrawer* getCurrent() { return current_; }

    BatchDrawer() {
        current_ = this;
        if (IGame* g = getGame()) g->addObject(this);
    }
    ~BatchDrawer() override {
        if (current_ == this) current_ = nullptr;
    }

    void draw() override {
        for (T* m : members)
            if (m->isVisible()) m->draw();
    }
    void onUpdate(UpdateMessage*) override {
        // The members lie all over the heap, last written on the workers.
        const size_t n = members.size();
        size_t kept = 0;
        for (size_t i = 0; i < n; ++i) {
            // A member's line, last written on another processor, takes as
            // long to come as a few dozen members' tests.
            if (i + 24 < n) __builtin_prefetch(members[i + 24]);
            if (!members[i]->isDead()) members[kept++] = members[i];
        }
        members.resize(kept);
        if (members.empty()) {
            // A new member must never join a dying drawer.
            if (current_ == this) current_ = nullptr;
            if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, this);
        }
    }
    void onKill(KillMessage* m) override {
        if (current_ == this) current_ = nullptr;
        HavePosition<IEffect>::onKill(m);
    }

    std::vector<T*> members;

private:
    static BatchDrawer* current_;
};

template <class T>
BatchDrawer<T>* BatchDrawer<T>::current_ = nullptr;

} // namespace strivalon
