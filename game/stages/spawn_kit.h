#pragma once
// The spawn kit of the extra stages (stage02, stage04): free functions that
// build one enemy or terrain object with its fixed controller and bound box,
// then apply the vectors a timeline passes (a null vector leaves the class
// default), and the scene base whose origin follows the scroll.
#include <cstdint>

#include "game/enemies/armor.h"
#include "game/enemies/blocks.h"
#include "game/enemies/carrier.h"
#include "game/enemies/egg.h"
#include "game/enemies/fighter.h"
#include "game/enemies/gimmicks.h"
#include "game/enemies/hatches.h"
#include "game/enemies/heavy.h"
#include "game/enemies/press.h"
#include "game/enemies/shell.h"
#include "game/enemies/wheel.h"
#include "game/enemies/zab.h"
#include "game/objects/layer.h"
#include "game/stages/stage.h"
#include "vek/box.h"
#include "vek/vector.h"

namespace strivalon {

// The scene base of the extra stages: a scrolled layer of its own, and an
// origin that sums the scroll once a scene frame, so that a terrain point
// names one place of the scrolling terrain whatever the frame.
class ExtraScene : public SceneBase {
public:
    ExtraScene();

    // The guard, the origin's step, then the scene's timeline for the frame.
    void progress(int32_t frame) final;
    virtual void timeline(int32_t frame) = 0;
    // The scene's layer while it is in the Game (it leaves by its bound).
    ScrolledLayer* getLayer() const;

    int32_t lastFrame = -1;
    vek::vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    float spawnX = 480.0f;
    float shiftX = 0.0f;
    float spanY = 740.0f;
    float shiftY = 0.0f;
    int32_t state[64] = {};

private:
    ScrolledLayer* layer_;
    int32_t layerSerial_;
};

// The kit's bound boxes.
vek::Box enemyBox();    // blocks, fighters, shells, the large carrier
vek::Box groundBox();   // static grounds
vek::Box fallingBox();  // dynamic grounds and blocks
vek::Box turtleBox();

// (origin.x + spawnX + shiftX + a, origin.y + spanY / 2 + shiftY + b, origin.z, 1).
vek::vector4& scenePoint(vek::vector4& out, const ExtraScene& scene, float a, float b);
// The same without spawnX, shiftX and shiftY.
vek::vector4& sceneRowPoint(vek::vector4& out, const ExtraScene& scene, float a, float b);
vek::vector4& makePoint(vek::vector4& out, float x, float y, float z);
vek::Box makeBox(vek::vector4 a, vek::vector4 b);
// A unit axis from three draws r1, r2, r3 of the stage source: (2 r3 - 1, 2 r2 - 1, 2 r1 - 1).
vek::vector4& randomAxis(vek::vector4& out, const StageRandom& random);

typedef const vek::vector4* V;

MediumBlock* spawnMediumBlock(V position, V vel, V accel, V axis);
LongBlock* spawnLongBlock(V position, V vel, V accel, V axis);
LargeBlock* spawnLargeBlock(V position, V vel, V accel, V axis);
Fighter* spawnFighterStraight(float speed, V position, V accel, V direction);
Fighter* spawnFighterRush(V position, V direction);
Fighter* spawnFighterRushAccel(V position, V accel, V direction);
Shell* spawnShellBurstMissile(V position, V vel, V accel, V direction);
Shell* spawnShellBurstMissileFollow(V position, V vel, V accel, V direction);
Shell* spawnShellBlaster(V position, V vel, V accel, V direction);
LargeCarrier* spawnLargeCarrier(V position, V direction);
StaticGround* spawnStaticGround(V position, const vek::Box* box);
DynamicGround* spawnDynamicGround(V position, const vek::Box* box);
DynamicBlock* spawnDynamicBlock(V position, const vek::Box* box);
// The class's own life unless life > 0.
DynamicBlock* spawnDynamicBlockLife(V position, const vek::Box* box, float life);
Egg* spawnEggMine(V position, V vel, bool follow, V direction);
Egg* spawnEggMissile(V position, V vel, bool follow, V direction);
Egg* spawnEggLaser(V position, V vel, V direction);
// On the parent (position and direction relative to it), in a solid parent's group.
SmallHatch* spawnSmallHatch(GameObject* parent, V position, V direction, RefPtr<IControler> controler);
LargeHatch* spawnLargeHatch(GameObject* parent, V position, V direction, RefPtr<IControler> controler);
Turtle* spawnTurtle(V position, V direction);
HeavyFighter* spawnHeavyFighterMissiles(V position, V direction);
// Kind 1 Turns2, 2 Turns3 (the legs), 3 Turns4, 4 Turns5 (the legs), any other Turns1.
HeavyFighter* spawnHeavyFighterTurns(int32_t firstLeg, int32_t secondLeg, V position, int32_t kind);
Filter* spawnFilter(V position);
Press* spawnPress(V position, int32_t value1, int32_t value2);
PressTypeB* spawnPressTypeB(V position);
Exband* spawnExband(V position, V offset);
Zab_EnemyTrigger* spawnZabTrigger(V point, GameObject* watched);
Wheel* spawnWheel(V position);
Door* spawnDoor(V position, int32_t value);

namespace seam {
// When set, told of every object the kit has made (its setters applied),
// with the name of the spawn function.
extern void (*spawnRecorder)(const char* function, GameObject* object);
} // namespace seam

} // namespace strivalon
