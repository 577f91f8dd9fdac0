#pragma once
// The turn programs the stages fly their heavy fighters (and fighters) on: a
// start direction, a speed, and ranges of update counts in which the craft
// flies straight on or only turns its heading by an eased angle. The craft
// follows the scroll all the while and is killed (no effects) at the end count.
#include <cstdint>
#include <vector>

#include "game/enemies/common.h"
#include "game/enemies/heavy.h"
#include "game/objects/interfaces.h"
#include "vek/vector.h"

namespace strivalon {

// Counts `from` to `to` (inclusive). A turn sets the heading to the start
// direction turned about z by scale ease((c - from) / span) + offset degrees.
struct TurnRange {
    enum Kind { FLY, TURN };
    Kind kind;
    int32_t from;
    int32_t to;
    float scale = 0.0f;
    float offset = 0.0f;
    int32_t span = 90;

    static TurnRange fly(int32_t from, int32_t to) { return {FLY, from, to}; }
    static TurnRange turn(int32_t from, int32_t to, float scale, float offset = 0.0f, int32_t span = 90) {
        return {TURN, from, to, scale, offset, span};
    }
    // The angle at count c.
    float angle(int32_t c) const;
};

struct TurnProgram {
    vek::vector4 start;  // the heading given at construction (w 1)
    float speed;         // units a frame along the heading in a fly range
    std::vector<TurnRange> ranges;
    int32_t end;         // the kill count

    // The range holding count c (the first one), null for none.
    const TurnRange* find(int32_t c) const;
};

// Up (or down), a quarter turn by `sign` 90 degrees after firstLeg units, then
// secondLeg units at 2 a frame: T = firstLeg / 2, E = T + 90 + secondLeg / 2.
TurnProgram legsProgram(const vek::vector4& start, float sign, int32_t firstLeg, int32_t secondLeg);

// `start` turned about z by `degrees` (counter-clockwise seen from +z).
vek::vector4 turnedHeading(const vek::vector4& start, float degrees);

// One update of a program at count c (already incremented) for a controller
// with the headed family operations; kills the craft at the end count.
template <class C>
void stepTurns(C& ctl, const TurnProgram& program, int32_t c, const vek::vector4& startDirection) {
    const vek::vector4 s = scrollInParent(&ctl);
    const vek::vector4& r = ctl.getRelativePosition();
    vek::vector4 p(r.x + s.x, r.y + s.y, r.z + s.z, 1.0f);
    if (c < program.end) {
        if (const TurnRange* range = program.find(c)) {
            if (range->kind == TurnRange::TURN) {
                ctl.setDirection(turnedHeading(startDirection, range->angle(c)));
            } else {
                const vek::vector4& d = ctl.getDirection();
                p.x += program.speed * d.x;
                p.y += program.speed * d.y;
                p.z += program.speed * d.z;
            }
        }
    }
    ctl.setPosition(p);
    if (c == program.end)
        if (IThreadSpecificMethod* t = ctl.getThreadSpecificMethod()) t->kill(nullptr, ctl.getObject());
}

// A heavy fighter on a turn program.
class HeavyFighter_Turns : public HeavyFighter_Controler {
public:
    explicit HeavyFighter_Turns(TurnProgram program);
    // The program's start direction, then keeps the heading as the craft stored it.
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
    const TurnProgram& getProgram() const { return program_; }
    const vek::vector4& getStartDirection() const { return startDirection_; }

protected:
    TurnProgram program_;
};

// The same on a legs program (see legsProgram), keeping its two legs.
class HeavyFighter_LegTurns : public HeavyFighter_Turns {
public:
    HeavyFighter_LegTurns(const vek::vector4& start, float sign, int32_t firstLeg, int32_t secondLeg)
        : HeavyFighter_Turns(legsProgram(start, sign, firstLeg, secondLeg)), firstLeg(firstLeg), secondLeg(secondLeg) {}
    const int32_t firstLeg;
    const int32_t secondLeg;
};

} // namespace strivalon
