/*
 * Works out the ranges and eased headings of turn programs and steps a heavy fighter through them
 * once an update. A turn's heading is computed afresh from the stored start direction, so it does
 * not depend on the previous frame's heading.
 */
#include "game/stages/heavy_turns.h"

#include <utility>

#include "game/objects/enemy.h"
#include "vek/matrix.h"

namespace strivalon {

float TurnRange::angle(int32_t c) const {
    // The casts keep the fraction: integer division would give 0 until c - from reached span.
    const float a = scale * cosineEase(static_cast<float>(c - from) / static_cast<float>(span));
    return offset != 0.0f ? a + offset : a;
}

const TurnRange* TurnProgram::find(int32_t c) const {
    for (const TurnRange& r : ranges)
        if (c >= r.from && c <= r.to) return &r;
    return nullptr;
}

TurnProgram legsProgram(const vek::vector4& start, float sign, int32_t firstLeg, int32_t secondLeg) {
    // Legs of 100 and 60 give t = 50 and e = 50 + 90 + 30 = 170: fly 1 to 49, turn 50 to 139, fly
    // 140 to 169, kill at 170.
    const int32_t t = static_cast<int32_t>(firstLeg * 0.5);
    const int32_t e = t + 90 + static_cast<int32_t>(secondLeg * 0.5);
    return {start, 2.0f, {TurnRange::fly(1, t - 1), TurnRange::turn(t, t + 89, sign * 90.0f), TurnRange::fly(t + 90, e - 1)}, e};
}

vek::vector4 turnedHeading(const vek::vector4& start, float degrees) {
    vek::matrix44 m;
    m.rotateZ(degrees);
    return vek::matrix44::transform(m, start);
}

HeavyFighter_Turns::HeavyFighter_Turns(TurnProgram program) : program_(std::move(program)) {
    startDirection_ = vek::vector4(0.0f, 0.0f, 0.0f, 1.0f);
}

void HeavyFighter_Turns::onConstruct(ConstructMessage*) {
    setDirection(program_.start);
    startDirection_ = getDirection();
}

void HeavyFighter_Turns::onUpdate(UpdateMessage*) {
    ++count_;
    stepTurns(*this, program_, count_, startDirection_);
}

} // namespace strivalon
