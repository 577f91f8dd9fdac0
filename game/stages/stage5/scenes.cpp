/*
 * Drops random blocks and sends WeakIterators in waves. progress() frees the slots of dead
 * iterators, drops blocks on fixed frames, then calls whichever wave function is current;
 * sendSingleIterators hands over to sendIteratorPairs by changing that pointer. The waves refill a
 * slot only when it is null, so the pace follows how fast the iterators go.
 */
#include "game/stages/stage5/scenes.h"

#include "game/objects/objectarrays.h"

namespace strivalon {
namespace stage5 {

namespace {
vek::vector4 at(float x, float y) { return vek::vector4(x, y, 0.0f, 1.0f); }

template <class B>
B* fall(B* block, const vek::vector4& p, float maxSpeed, float life) {
    // Drawn in separate declarators because the order of evaluation of call arguments is
    // unspecified; this keeps the random sequence the same everywhere.
    const float u1 = stageRandom(random), u2 = stageRandom(random), u3 = stageRandom(random),
                u4 = stageRandom(random), u5 = stageRandom(random);
    // A draw of 0.5 gives no sideways speed or spin on that axis, and a fall of 1 a frame for u1.
    launchBlock(block, p, vek::vector4(2.0f * u2 - 1.0f, 2.0f * u1 - 2.0f, 0.0f, 0.0f),
                vek::vector4(0.0f, -0.02f, 0.0f, 0.0f),
                vek::vector4(2.0f * u5 - 1.0f, 2.0f * u4 - 1.0f, 2.0f * u3 - 1.0f, 0.0f));
    block->setMaxSpeed(maxSpeed);
    block->setLife(life);
    return block;
}

// Side 1 enters on the right, side 0 on the left.
WeakIterator* sliding(bool side, float x, float y) {
    WeakIterator* w = new WeakIterator(RefPtr<IControler>(new WeakIterator_Sliding(side)));
    w->setPosition(at(x, y));
    return w;
}

WeakIterator* rising(float x, float y) {
    WeakIterator* w = new WeakIterator(RefPtr<IControler>(new WeakIterator_Sliding2()));
    w->setPosition(at(x, y));
    return w;
}
} // namespace

MediumBlock* spawnMediumBlock(const vek::vector4& p) { return fall(new MediumBlock(), p, 2.0f, 40.0f); }

LargeBlock* spawnLargeBlock(const vek::vector4& p) { return fall(new LargeBlock(), p, 1.5f, 80.0f); }

void Scene1::progress(int32_t f) {
    // Must come before the wave call, which takes a null slot as its cue to send.
    clearDead(iterators_);
    if (f % 75 == 0 && f < 3000) {
        const float u1 = stageRandom(random), u2 = stageRandom(random);
        spawnLargeBlock(at(250.0f * (2.0f * u2 - 1.0f), 400.0f + 50.0f * (2.0f * u1 - 1.0f)));
    }
    // On frames such as 300, where both blocks fall, the large one takes its draws first.
    if (f % 100 == 0 && f < 3000) {
        const float u1 = stageRandom(random), u2 = stageRandom(random);
        spawnMediumBlock(at(300.0f * (2.0f * u2 - 1.0f), 400.0f + 50.0f * (2.0f * u1 - 1.0f)));
    }
    if (f == 300) waveFunction_ = &Scene1::sendSingleIterators;
    if (waveFunction_ && f < 3000) (this->*waveFunction_)();
    if (f == 3600) end();
}

void Scene1::sendSingleIterators() {
    if (iterators_[0]) return;
    switch (sentCount_) {
    case 0: iterators_[0] = sliding(true, 500.0f, 250.0f); break;
    case 1:
        iterators_[0] = sliding(false, -500.0f, 250.0f);
        iterators_[0]->reverseRotation();
        break;
    case 2:
        iterators_[0] = rising(-220.0f, -500.0f);
        iterators_[0]->reverseRotation();
        break;
    case 3: iterators_[0] = rising(220.0f, -500.0f); break;
    // Reached with slot 0 empty after four sends; nothing is sent now, and the pairs start on the
    // next frame.
    default: waveFunction_ = &Scene1::sendIteratorPairs; return;
    }
    ++sentCount_;
}

// Each slot has its own counter, even for a slide from the side and odd for a rise from below, so
// the two sides can fall out of step when one iterator outlasts the other.
void Scene1::sendIteratorPairs() {
    if (!iterators_[0]) {
        iterators_[0] = rightCount_ % 2 == 0 ? sliding(true, 500.0f, 250.0f) : rising(220.0f, -500.0f);
        ++rightCount_;
        ++sentCount_;
    }
    if (!iterators_[1]) {
        iterators_[1] = leftCount_ % 2 == 0 ? sliding(false, -500.0f, 250.0f) : rising(-220.0f, -500.0f);
        iterators_[1]->reverseRotation();
        ++leftCount_;
        ++sentCount_;
    }
}

} // namespace stage5
} // namespace strivalon
