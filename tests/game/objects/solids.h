#pragma once
// Test doubles for the solid bases: a player, enemies that record what
// they handle, and controllers that record their hooks.
#include <string>
#include <vector>

#include "game/objects/enemy.h"
#include "game/objects/spawn.h"
#include "tests/game/objects/stacks.h"

namespace test {

class TestPlayer : public Joined<strivalon::HavePosition<strivalon::IPlayer>> {
public:
    vek::ICollisionModel* getCollisionModel() override { return nullptr; }
    float getVolume() override { return 1.0f; }
    float getLife() override { return 1.0f; }
    vek::vector4* getDirection() override { return &direction_; }
    int32_t getChargeLevel() override { return 0; }
    float getCharge() override { return charge; }
    void setCharge(float c) override { charge = c; }
    void setInvincible(int32_t f) override { invincible = f; }
    void setContinueCount(int32_t) override {}
    float charge = 0.0f;
    int32_t invincible = 0;
    vek::vector4 direction_{1, 0, 0, 1};
};

// An enemy that counts its destructions and damage handlers.
class CountingEnemy : public strivalon::BasicEnemy {
public:
    void onDestroy(strivalon::DestroyMessage* m) override {
        ++destroys;
        lastDestroyer = m->from;
        BasicEnemy::onDestroy(m);
    }
    void onCollide(strivalon::CollideMessage* m) override {
        hits.push_back(m->from);
        normals.push_back(m->normal);
        BasicEnemy::onCollide(m);
    }
    int destroys = 0;
    strivalon::GameObject* lastDestroyer = nullptr;
    std::vector<strivalon::GameObject*> hits;
    std::vector<vek::vector4> normals;
};

inline vek::Box cube(float half) { return vek::Box(vek::vector4(half, half, half)); }

} // namespace test
