#pragma once
// The ship's laser: a chain of short-lived point segments, one emitted a
// frame along the ship's facing; each collides on its own and the beam is
// drawn as a ribbon through the live ones.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "game/objects/interfaces.h"
#include "game/objects/position.h"
#include "vek/collision.h"

namespace strivalon {

class GLaser : public HavePosition<IBullet> {
public:
    struct Segment {
        vek::SimplePointCollisionModel model;
        vek::vector4 direction;
        int32_t life = 2;
    };

    explicit GLaser(GameObject* owner);
    ~GLaser() override;
    void onUpdate(UpdateMessage* m) override;
    void draw() override;
    float getDrawPriority() override { return 9.0f; }
    GameObject* getOwner() { return owner_; }

    void setDirection(const vek::vector4& d) { direction_ = d; }
    void finish() { finished_ = true; }
    bool isFinished() const { return finished_; }
    float getDamagePerHit() const { return damage_; }
    const std::deque<std::unique_ptr<Segment>>& getSegments() const { return segments_; }

private:
    void collide();

    GameObject* owner_;
    vek::vector4 direction_{1, 0, 0, 1};
    float damage_;
    float speed_ = 20.0f;
    bool finished_ = false;
    std::deque<std::unique_ptr<Segment>> segments_;   // the newest first
    std::vector<vek::vector4> scratch_;
};

} // namespace strivalon
