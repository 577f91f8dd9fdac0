#pragma once
// Named scenes of the object families, chosen with "simrun --scene NAME".
#include <cstdint>
#include <string>
#include <vector>

#include "game/objects/interfaces.h"

namespace strivalon { class Game; }

namespace simrun {

// A pointer that reads as null once its object is dead or gone.
struct Watch {
    strivalon::GameObject* object = nullptr;
    int32_t serial = 0;
    strivalon::GameObject* get() { return object && strivalon::liveBySerial(serial) ? object : nullptr; }
    void set(strivalon::GameObject* o) {
        object = o;
        serial = o->getSerial();
    }
};

typedef void (*SceneSpawner)(strivalon::Game& game);

// The CPU view state stands in for the camera of a headless play: the screen
// shows -halfWidth..halfWidth x -halfHeight..halfHeight of the play plane
// (what is projected off screen, fragments for one, removes itself).
void setSceneView(float halfWidth, float halfHeight);


// Layers that scroll and turn, with spinning, tumbling, steered and falling
// children (scene "worldtree").
void spawnWorldTreeScene(strivalon::Game& game);
// A few thousand box enemies with controllers crashing into each other and
// into moving ground pieces, parts under turning layers (scene "solids").
void spawnSolidsScene(strivalon::Game& game);
// Big enemies breaking into fragments at level 4 (scene "destruction").
void spawnDestructionScene(strivalon::Game& game);
// The small scene crossed by twenty enemy laser beams (scene "lasers").
void spawnLasersScene(strivalon::Game& game);
// The first enemies of the stages around the ship (scene "enemies").
void spawnEnemiesScene(strivalon::Game& game);
// Turtles destroyed with all their pieces, with the other big enemies (scene "turtle").
void spawnTurtleScene(strivalon::Game& game);
// Box enemies in front of the ship, replaced when destroyed, for the ship's
// replays (scene "boxfield").
void spawnBoxFieldScene(strivalon::Game& game);
// A large carrier destroyed into about 800 fragments at level 4, every 300 frames (scene "carrier").
void spawnCarrierScene(strivalon::Game& game);
// Every terrain gimmick on the scrolling ground (scene "gimmicks").
void spawnGimmicksScene(strivalon::Game& game);
// Every enemy class and program the other scenes leave out, in waves (scene "roster").
void spawnRosterScene(strivalon::Game& game);
// The stage 1 boss from its factory, fought by the scripted ship (scene "boss1").
void spawnBoss1Scene(strivalon::Game& game);
// The stage 2 boss from its factory, fought by the scripted ship (scene "boss2").
void spawnBoss2Scene(strivalon::Game& game);
// The stage02 boss with the script of the run directory (scene "boss2ex").
void spawnBoss2exScene(strivalon::Game& game);
// The stage 3 boss from its factory, fought by the scripted ship (scene "boss3").
void spawnBoss3Scene(strivalon::Game& game);
// The stage 4 boss from its factory, fought by the scripted ship (scene "boss4").
void spawnBoss4Scene(strivalon::Game& game);
// The stage04 boss with the script of the run directory, its sub-cores
// pushed at the drum from the ship (scene "boss4ex").
void spawnBoss4exScene(strivalon::Game& game);
// The stage 5 boss, taken through its phases by a driver (scene "boss5").
void spawnBoss5Scene(strivalon::Game& game);
// The ship's input of the boss scenes: laser, rays, up and down.
uint16_t bossFightScript(uint32_t n);

} // namespace simrun
