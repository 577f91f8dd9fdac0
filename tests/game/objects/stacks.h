#pragma once
// Small stacks of the world-tree mix-ins for the tests.
#include "game/objects/layer.h"
#include "game/objects/motion.h"
#include "game/objects/position.h"
#include "game/objects/spin.h"
#include "tests/game/objects/fakegame.h"

namespace test {

// Joins the Game at construction, as the concrete classes do.
template <class T>
class Joined : public T {
public:
    template <class... A>
    explicit Joined(A&&... a) : T(std::forward<A>(a)...) {
        strivalon::getGame()->addObject(this);
    }
};

typedef Joined<strivalon::HaveParent<strivalon::HavePosition<strivalon::IEffect>>> Follower;
typedef Joined<strivalon::HaveVelocity<strivalon::HaveParent<strivalon::HavePosition<strivalon::IEffect>>>> Mover;

// A solid with a chosen volume and no model.
class Block : public strivalon::Solid {
public:
    float volume = 1000.0f;
    int32_t type = strivalon::TYPE_SOLID;
    vek::ICollisionModel* getCollisionModel() override { return nullptr; }
    float getVolume() override { return volume; }
    int32_t getType() override { return type; }
};

typedef Joined<strivalon::HavePosition<Block>> Obstacle;
typedef Joined<strivalon::HaveFallAttrib<strivalon::HaveVelocity<strivalon::HaveParent<strivalon::HavePosition<Block>>>>>
    Faller;
typedef Joined<strivalon::SpinningBlockAttrib<strivalon::HaveParent<strivalon::HavePosition<Block>>>> Spinner;

inline float distance(const vek::vector4& a, const vek::vector4& b) { return (a - b).length(); }

} // namespace test
