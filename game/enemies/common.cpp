/*
 * Shared helpers that enemies call for aiming, eased movement, box models, paired child layers and
 * ramming, plus a seam that counts or records effects before producing them. The easing functions
 * give one frame's share of a move, so a caller scales each result by the whole distance and
 * applies it frame by frame. A layer pair is made once, slid by one unit per call and finally
 * released.
 */
#include "game/enemies/common.h"

#include <cmath>

#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/objects/impact.h"
#include "game/objects/layer.h"
#include "game/objects/sparks.h"
#include "game/objects/stageeffects.h"

namespace strivalon {

namespace {
const float degToRad = 3.14159265358979f / 180.0f;
}

vek::vector4 aimPoint(const vek::vector4& from) {
    vek::vector4 out;
    getClosestPlayerPosition(out, from);
    return out;
}

ILayer* launchLayer(GameObject* launcher) {
    ILayer* l = asLayer(findLayer(launcher->getParent()));
    return l ? l : getGlobals();
}

// Call with n from 1 to t, t above zero: the differences cancel in sequence and sum to sin 90 = 1.
// For t = 2 the steps are about 0.707 and 0.293, so the move starts fast.
float easeOutStep(int32_t n, int32_t t) {
    const float a = 90.0f * degToRad / static_cast<float>(t);
    return std::sin(a * static_cast<float>(n)) - std::sin(a * static_cast<float>(n - 1));
}

// Mirror of easeOutStep: for t = 2 the steps are about 0.293, then 0.707.
float easeInStep(int32_t n, int32_t t) {
    const float a = 90.0f * degToRad / static_cast<float>(t);
    return std::cos(a * static_cast<float>(n - 1)) - std::cos(a * static_cast<float>(n));
}

// Truncates, so 100 gives 33 and 2 would give 0. The floor of 1 keeps the result usable as the
// divisor t above.
int32_t exitFrames(float distance) {
    const int32_t g = static_cast<int32_t>(distance * 0.33333334f);
    return g < 1 ? 1 : g;
}

void buildBoxModel(BoxVertex (&out)[24], const vek::vector4& half) { buildBoxModel(out, vek::Box(half, half * -1.0f)); }

void buildBoxModel(BoxVertex (&out)[24], const vek::Box& box) {
    vek::vector4 c[24], n[24];
    vek::vector2 uv[24];
    buildBoxVertices(c, box.max, box.min);
    buildBoxNormals(n);
    buildBoxTexCoords(uv);
    for (int i = 0; i < 24; ++i) out[i] = BoxVertex{uv[i].x, uv[i].y, n[i].x, n[i].y, n[i].z, c[i].x, c[i].y, c[i].z};
}

void makePair(GameObject* owner, ChildLayer* (&pair)[2]) {
    for (ChildLayer*& l : pair) {
        l = new ChildLayer;
        l->setParent(owner);
        // This reference keeps the pointer in pair valid until releasePair gives it back.
        l->retain();
    }
}

void releasePair(ChildLayer* (&pair)[2]) {
    for (ChildLayer*& l : pair) {
        if (l) l->release();
        // Cleared so that a second releasePair finds nothing to release.
        l = nullptr;
    }
}

// Nothing stops the slide at the limit, so the caller must stop calling once this returns true.
// From y = 0 with limit 25 that is the 25th call.
bool slideApart(ChildLayer* (&pair)[2], float limit) {
    vek::vector4 a = pair[0]->getRelativePosition(), b = pair[1]->getRelativePosition();
    a.y += 1.0f;
    b.y -= 1.0f;
    pair[0]->setPosition(a);
    pair[1]->setPosition(b);
    return std::fabs(a.y) >= limit;
}

bool slideTogether(ChildLayer* (&pair)[2]) {
    vek::vector4 a = pair[0]->getRelativePosition(), b = pair[1]->getRelativePosition();
    // Clamping to exactly 0 is what makes the equality test below dependable.
    a.y = std::fmax(a.y - 1.0f, 0.0f);
    b.y = std::fmin(b.y + 1.0f, 0.0f);
    pair[0]->setPosition(a);
    pair[1]->setPosition(b);
    return a.y == 0.0f && b.y == 0.0f;
}

void ram(GameObject* self, GameObject* other, float amount) {
    IThreadSpecificMethod* t = self->getThreadSpecificMethod();
    if (!t) return;
    t->damage(self, other, amount, nullptr);
    t->destroy(other, self, 0);
}

namespace seam {
EffectCounts& effectCounts() {
    static EffectCounts c;
    return c;
}
void createSmallImpact(const vek::vector4& p) {
    ++effectCounts().smallImpacts;
    // The qualifier matters: without it this function would call itself.
    strivalon::createSmallImpact(p);
}
void createMediumImpact(const vek::vector4& p) {
    ++effectCounts().mediumImpacts;
    strivalon::createMediumImpact(p);
}
void createBigImpact(const vek::vector4& p) {
    ++effectCounts().bigImpacts;
    strivalon::createBigImpact(p);
}
} // namespace seam

} // namespace strivalon

namespace strivalon {
namespace seam {
void (*weaponCallRecorder)(const WeaponCall& call) = nullptr;
namespace {
void record(const WeaponCall& c) {
    if (weaponCallRecorder) weaponCallRecorder(c);
}
} // namespace
void spawnMineBurst(const vek::vector4& p, float radius, int32_t frames, float damage) {
    // Recorded before the game is looked up, so the call is reported even when no game takes the
    // object.
    record({WeaponCall::MINE_BURST, p, radius, frames, damage});
    MineBurst* b = new MineBurst;
    b->radius = radius;
    b->duration = frames;
    b->damage = damage;
    b->setPosition(p);
    if (IGame* g = getGame()) g->addObject(b);
    else b->dispose();
}
void spawnGravity(const vek::vector4& p, float radius) {
    record({WeaponCall::GRAVITY, p, radius, 360, 0.0f});
    Gravity* g = new Gravity;
    g->radius = radius;
    g->setPosition(p);
    if (IGame* game = getGame()) game->addObject(g);
    else g->dispose();
}
void spawnRedRing(const vek::vector4& p) {
    record({WeaponCall::RED_RING, p, 0.0f, 0, 0.0f});
    strivalon::spawnRedRing(p);
}
} // namespace seam
} // namespace strivalon
