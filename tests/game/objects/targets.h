#pragma once
// A solid with a point model that records the messages it gets: the
// target of weapon and effect tests.
#include <vector>

#include "game/frame/play/message.h"
#include "tests/game/objects/stacks.h"
#include "vek/collision.h"

namespace test {

class Target : public Joined<strivalon::HavePosition<Block>> {
public:
    Target(const vek::vector4& at, float r, int32_t t = strivalon::TYPE_SOLID) : radius(r) {
        type = t;
        setPosition(at);
    }
    vek::ICollisionModel* getCollisionModel() override {
        model.set(getPosition(), radius);
        return &model;
    }
    void onDamage(strivalon::DamageMessage* m) override {
        damage += m->amount;
        damageFrom.push_back(m->from);
        ++hits;
    }
    void onAccel(strivalon::AccelMessage* m) override { accels.push_back(m->vector); }
    void onCollide(strivalon::CollideMessage* m) override { collisions.push_back(m->from); }

    float radius;
    float damage = 0.0f;
    int hits = 0;
    std::vector<strivalon::GameObject*> damageFrom, collisions;
    std::vector<vek::vector4> accels;
    vek::SimplePointCollisionModel model;
};

} // namespace test
