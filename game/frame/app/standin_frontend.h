// Arcade front end: ranking store and the flow screens (the logo and the
// coin overlay are the front end's own).
//
// Stands in until its owner exists, with the owner's names and signatures. It
// lives in namespace `standin` and reaches the frame's names through
// using-declarations, so it never collides with the owner's library. To swap:
// make this header include the owner's header (and nothing else), delete the
// matching .cpp. The title panel's `strivalon::createTitlePanel` goes with
// the panels.
#pragma once
#include <cstdint>
#include <string>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/playlog.h"
#include "arcade/frontend/screens/scene_coin.h"
#include "arcade/frontend/screens/scene_corplogo.h"
#include "arcade/frontend/sprites/capture.h"
#include "arcade/frontend/testmode_launch.h"
#include "kgui/window.h"

namespace strivalon {
struct RankingEntry;
} // namespace strivalon

namespace standin {

void LoadDemoData();
void FreeDemoData();

class StatusReporter {
public:
    static StatusReporter* GetInstance();
    void Step() { ++frames_; }

private:
    uint32_t frames_ = 0;
};

class RankingStore {
public:
    // Creates the folder "d:/ranking" and the store.
    static RankingStore* Create();
    // Deletes the store and clears the pointers to it.
    static void Destroy();
    static RankingStore* Instance();
    int FindRank(int level, int value) const;
};

// Mode select: normal course, the operator's control type; the decision is
// logged and reported and the fade into the game opens.
class SceneModeSelect : public kgui::Panel {
public:
    static SceneModeSelect* Create(kgui::Window* parent);
    void update() override;
    void draw() override;

private:
    explicit SceneModeSelect(kgui::Window* parent);
    int frames_ = 0;
};

// Ranking: reports the end of the play, shows for 5 s (a credit cuts it
// short) and fades to the title.
class SceneRanking : public kgui::Panel {
public:
    static SceneRanking* Create(kgui::Window* parent, const strivalon::RankingEntry& entry);
    void update() override;
    void draw() override;

private:
    SceneRanking(kgui::Window* parent, int value);
    int frames_ = 0;
    int value_;
};

// Continue: counts 10 s down; start with a credit continues (result 1),
// the end of the count is game over (result 0); state 6 when finished.
class SceneContinue {
public:
    SceneContinue();
    void Update();
    void Draw();
    int state = 1;
    int result = 0;

private:
    int frames_ = 0;
    bool startHeld_ = true;
};

} // namespace standin

using standin::FreeDemoData;
using standin::LoadDemoData;
using standin::RankingStore;
using standin::StatusReporter;
using standin::SceneContinue;
using standin::SceneModeSelect;
using standin::SceneRanking;
