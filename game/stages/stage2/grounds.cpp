/*
 * Gives the stage's terrain pieces their lighting, contact and settling behaviour, and moves the
 * world by timed shares of the scroll vector. Pieces join the lit-ground renderer when built and
 * take their light side from their acceleration at onConstruct. Scrollers share one global vector:
 * each adds its share and later subtracts the same amount, so they can overlap in any order.
 */
#include "game/stages/stage2/grounds.h"

#include <cmath>

#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"

namespace strivalon {
namespace stage2 {

int lightKindOf(const vek::vector4& a, int kind) {
    vek::vector4 d(a.x, a.y, a.z, 0.0f);
    if (d.length() > 0.0f) d.normalize();
    // (1, 1) becomes (0.71, 0.71) and gives 0, as x is tested first; (0.05, -1) fails the x test
    // and gives 3. A zero vector keeps the caller's kind.
    if (std::fabs(d.x) > 0.1f) return d.x > 0.0f ? 0 : 1;
    if (std::fabs(d.y) > 0.1f) return d.y > 0.0f ? 2 : 3;
    return kind;
}

namespace {
// A falling piece joins the renderer's list and bounces less.
template <class T>
void joinFalling(T* piece) {
    LightGroundDrawer::add(piece);
    piece->setBounce(0.05f);
}
} // namespace

MiniFallBlock::MiniFallBlock() { joinFalling(this); }
MiniFallBlock::~MiniFallBlock() = default;

void MiniFallBlock::onConstruct(ConstructMessage*) { lightDirection = lightKindOf(getAccel(), lightDirection); }

void MiniFallBlock::onDestroy(DestroyMessage* m) {
    DynamicBlock::onDestroy(m);
    playSound("explosion2");
}

// Both steps round down: a volume of 76000 gives 9.5, cut to 9, then 4.
int32_t MiniFallBlock::getExplodeCount() { return static_cast<int32_t>(getVolume() * 0.000125f) / 2; }

MiniFallGround::MiniFallGround() { joinFalling(this); }
MiniFallGround::~MiniFallGround() = default;

void MiniFallGround::onConstruct(ConstructMessage*) { lightDirection = lightKindOf(getAccel(), lightDirection); }

void FallGround::onUpdate(UpdateMessage* m) {
    MiniFallGround::onUpdate(m);
    if (settled_) return;
    // The count rises at any speed, so a slow ground settles on its 601st update at the earliest.
    if (++settleCount_ > 600 && getVel().length() < 0.1f) {
        setVel(vek::vector4(0.0f, 0.0f, 0.0f, 0.0f));
        setAccel(vek::vector4(0.0f, 0.0f, 0.0f, 0.0f));
        setBound(vek::Box(vek::vector4(1000.0f, 1000.0f, 1000.0f, 1.0f)));
        settled_ = true;
    }
}

void FallGround::onCollide(CollideMessage* m) {
    if (settled_) return;
    GameObject* o = m->from;
    if (dynamic_cast<MediumBlock*>(o)) {
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->damage(this, o, 0.2f, nullptr);
    } else if (dynamic_cast<FallGround*>(o) || dynamic_cast<LGround*>(o)) {
        MiniFallGround::onCollide(m);
    }
}

Scroller::Scroller(const vek::vector4& distance, int32_t frames) : frames_(frames), distance_(distance) {
    // Refused: no share, and gone on the first update.
    if (frames_ < 1) return;
    const float n = static_cast<float>(frames_);
    // A distance of -900 over 1200 frames adds 0.75 a frame.
    step_ = vek::vector4(-distance.x / n, -distance.y / n, -distance.z / n, 1.0f);
    setScroll(scrollStep.x + step_.x, scrollStep.y + step_.y, scrollStep.z + step_.z);
}

void Scroller::onUpdate(UpdateMessage*) {
    // A refused scroller skips the subtraction, since it added nothing.
    if (frames_ >= 1 && ++count_ != frames_) return;
    if (frames_ >= 1) setScroll(scrollStep.x - step_.x, scrollStep.y - step_.y, scrollStep.z - step_.z);
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, this);
}

} // namespace stage2
} // namespace strivalon
