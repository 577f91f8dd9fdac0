/*
 * Supplies two test objects that add themselves to the current Game in their constructors, so a
 * Game must exist before either is made. Thing logs each message with the frame it was handled in
 * and can run a hook on updates. Ball logs who hit it and the contact normal, and keeps a
 * collision model beside its position.
 */
#pragma once
// Small game objects for the Game's tests.
#include <functional>
#include <vector>

#include "game/frame/play/game.h"
#include "game/frame/play/messenger.h"
#include "game/objects/object.h"
#include "vek/collision.h"

namespace test {

// A plain object that joins the Game and records what it handles.
class Thing : public strivalon::GameObject {
public:
    explicit Thing(float priority = 1.0f, bool* deleted = nullptr) : priority(priority), deleted(deleted) {
        strivalon::getGame()->addObject(this);
    }
    ~Thing() override {
        // The flag belongs to the test and must outlive the object; it tells of the deletion once
        // the object can no longer be asked.
        if (deleted) *deleted = true;
    }
    vek::vector4& getPosition() override { return pos; }
    vek::matrix44& getMatrix() override { return mat; }
    float getDrawPriority() override { return priority; }
    void handleMessage(strivalon::Message* m) override {
        // Logged before the base class handles it, so the log keeps the order of handling even if
        // a handler sets off more.
        handled.push_back({strivalon::getGame()->getFrame(), m->getType()});
        strivalon::GameObject::handleMessage(m);
    }
    void onUpdate(strivalon::UpdateMessage*) override {
        if (onUpdateHook) onUpdateHook(*this);
    }

    struct Handled {
        uint32_t frame;
        int type;
        bool operator==(const Handled& o) const { return frame == o.frame && type == o.type; }
    };
    vek::vector4 pos;
    vek::matrix44 mat;
    float priority;
    bool* deleted;
    std::vector<Handled> handled;
    std::function<void(Thing&)> onUpdateHook;
};

// A solid sphere that records its collisions.
class Ball : public strivalon::Solid {
public:
    Ball(const vek::vector4& p, float radius, int32_t type = strivalon::TYPE_SOLID)
        : pos(p), radius(radius), type(type), model(p, radius) {
        strivalon::getGame()->addObject(this);
    }
    vek::vector4& getPosition() override { return pos; }
    vek::matrix44& getMatrix() override { return mat; }
    int32_t getType() override { return type; }
    vek::ICollisionModel* getCollisionModel() override { return &model; }
    float getVolume() override { return radius * radius * radius; }
    void onCollide(strivalon::CollideMessage* m) override {
        hits.push_back({m->from, m->normal});
    }
    // The model holds its own centre, so writing pos alone would leave collisions at the old
    // place.
    void moveTo(const vek::vector4& p) {
        pos = p;
        model.set(p, radius);
    }

    struct Hit {
        strivalon::GameObject* from;
        vek::vector4 normal;
    };
    vek::vector4 pos;
    vek::matrix44 mat;
    float radius;
    int32_t type;
    vek::SimplePointCollisionModel model;
    std::vector<Hit> hits;
};

} // namespace test
