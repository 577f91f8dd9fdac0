#pragma once
// Fragment cubes: thrown by destructions, updated and collided on the
// workers, drawn in one batch from what their serial sync snapshotted.
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "game/objects/cache.h"
#include "game/objects/interfaces.h"
#include "game/objects/particle.h"
#include "game/objects/position.h"
#include "game/objects/spin.h"
#include "vek/collision.h"

namespace strivalon {

class IFraction : public IEnemy {
public:
    int32_t getType() override { return TYPE_SOLID | TYPE_FRACTION | TYPE_ENEMY; }
    virtual float getLife() = 0;
    virtual vek::vector4* getVel() = 0;
    virtual vek::vector4* getVelocity() = 0;
    virtual void setVel(const vek::vector4& v) = 0;
    virtual void setAccel(const vek::vector4& a) = 0;
};

// The +-7 cube of the resource model "cube", 24 vertices (GL_N3F_V3F order).
struct CubeVertex {
    float nx, ny, nz, x, y, z;
};
const std::vector<CubeVertex>& cubeModelVertices();

// On cache lines of its own: the fragments next to it in memory are
// updated on other threads.
class alignas(64) Fraction : public SpinningCube<HaveSpinAttrib2<HavePosition<IFraction>>> {
public:
    class Drawer : public BatchDrawer<Fraction> {
    public:
        float getDrawPriority() override { return 1.0f; }
        // One array and one draw call for every visible fragment; the glow
        // goes in as the emission colour of each cube's vertices.
        void draw() override;
        // The draw's two halves: the vertices of the visible members into
        // the drawer's array, then that array to GL as indexed triangles.
        void build();
        void submit();
        // The batch's vertices (GL_C4F_N3F_V3F), for tests.
        void buildBatch(std::vector<float>& out);
        // The cubes of each part of the batch sent between flushes.
        size_t partCubes = 4096;

    private:
        std::vector<float> batch_;
        std::vector<unsigned> indices_;   // the faces that may face the eye
        size_t indexCount_ = 0;
        // Where each part of the batch ends (indices, vertices): a part is
        // sent and flushed while the next is set up.
        struct Part {
            size_t indexEnd;
            unsigned vertexEnd;
        };
        std::vector<Part> parts_;
    };

    // Joins the Game and the current drawer; drifts by scrollAccel.
    Fraction();
    // Out of the queue before the message it keeps is gone.
    ~Fraction() override { releaseQueue(); }
    void dispose() override;

    float getDrawPriority() override { return -1.0f; }
    vek::ICollisionModel* getCollisionModel() override { return &model_; }
    float getVolume() override { return 14.0f * 14.0f * 14.0f; }
    float getLife() override { return speed() > 5.0f ? 100.0f : 1.0f; }
    vek::vector4* getVel() override { return &velocity_; }
    vek::vector4* getVelocity() override { return &velocity_; }
    void setVel(const vek::vector4& v) override { velocity_ = v; }
    void setAccel(const vek::vector4& a) override { acceleration_ = a; }

    // The collision answer, then the queued messages (worker thread).
    void asyncUpdate() override;
    // Destruction effects, or the snapshot the draw reads (main thread).
    void sync() override;
    // Once updated on a worker, alive and left where the update put it: the
    // snapshot and the off-screen test apart, before the walk (the place and
    // the bounds were built by the update); the kill in the walk, tested
    // again there under a view changed since.
    // Apart, a fragment inside the screen with no message yet has nothing
    // left for its turn but the update it queues itself.
    bool syncInOrder(bool viewKept) override;
    bool syncApart(const IThreadSpecificMethod* walker) override;
    // Moved by another: the next walk syncs it whole, at its turn.
    void setPosition(const vek::vector4& v) override {
        cancelWalkSkip();
        setWalkMarks(static_cast<uint8_t>(walkMarks() & ~WALK_UPDATED));
        SpinningCube::setPosition(v);
    }
    UpdateMessage* ownUpdateMessage() override { return &update_; }
    bool deferOwnUpdate() override;
    // The place is not cached: the matrix and the model's bounds.
    void refreshLazyState() override {
        getMatrix();
        model_.getBoundingBox();
    }
    bool isSyncedLive() override { return visible_; }
    void draw() override;
    virtual void drawCube();

    void onUpdate(UpdateMessage* m) override;
    void onDamage(DamageMessage* m) override;
    void onAccel(AccelMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    // "setVel" and "accel"; the answer is always false.
    bool call(const std::string& name, const boost::any& value) override;

    bool isVisible() const { return visible_; }
    float getHeat() const { return heat_; }
    float getDrawHeat() const { return drawHeat_; }
    const vek::matrix44& getDrawMatrix() const { return drawMatrix_; }
    // Asks for the lines of what the drawer reads ahead of reading them.
    void prefetchDrawState() const {
        __builtin_prefetch(&drawMatrix_.m[0]);
        __builtin_prefetch(&drawMatrix_.m[15]);
        __builtin_prefetch(&visible_);
    }
    GameObject* getOwner() const { return owner_; }
    bool isScored() const { return scored_; }
    float getRadius() const { return radius_; }

private:
    float speed() const { return velocity_.length(); }
    void accelBy(const vek::vector4& a);
    void collisionAnswer();

    // Arranged to stay on seven lines. The draw's matrix has a line of its
    // own: written by sync (or syncApart), read by the draw, never by the
    // parallel phase.
    vek::SimplePointCollisionModel model_;
    UpdateMessage update_;
    GameObject* owner_ = nullptr;
    GameObject* credited_ = nullptr;
    vek::vector4 velocity_;
    alignas(64) vek::matrix44 drawMatrix_;
    vek::vector4 acceleration_;
    float radius_ = 6.0f;
    float heat_ = 0.0f;
    // Written by sync (or syncApart) only, read by the draw.
    float drawHeat_ = 0.0f;
    float pending_[3] = {0.0f, 0.0f, 0.0f};
    bool pendingSet_ = false;
    bool scored_ = false;
    bool visible_ = false;
    bool effectsShown_ = false;
    bool updatedAlive() { return (walkMarks() & WALK_UPDATED) && !isDestroyed() && !isDead(); }
    void takeSnapshot();
};

// The fragment damage of a fast hit by the Game's level: 4, 2.7, 2, 1.4, 0.9.
float fractionImpactDamage();

} // namespace strivalon
