// Arcade front end: records, hooks, ranking store and the first screens.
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
#include "arcade/frontend/demo_data.h"
#include "arcade/frontend/playlog.h"
#include "arcade/frontend/ranking_store.h"
#include "arcade/frontend/screens/scene_continue.h"
#include "arcade/frontend/screens/scene_modeselect.h"
#include "arcade/frontend/screens/scene_ranking.h"
#include "arcade/frontend/sprites/capture.h"
#include "arcade/frontend/testmode_launch.h"
#include "kgui/window.h"

namespace strivalon {
struct RankingEntry;
} // namespace strivalon

namespace standin {

class StatusReporter {
public:
    static StatusReporter* GetInstance();
    void Step() { ++frames_; }

private:
    uint32_t frames_ = 0;
};

class SceneCorplogo : public kgui::Panel {
public:
    static SceneCorplogo* Create(kgui::Window* parent);
    void update() override;
    void draw() override {}

private:
    explicit SceneCorplogo(kgui::Window* parent);
    bool handedOver_ = false;
};

class SceneCoin : public kgui::Window {
public:
    static SceneCoin* Create(kgui::Window* parent);
    // Polls the cabinet I/O once a frame.
    void update() override;
    void close() override {}

private:
    explicit SceneCoin(kgui::Window* parent);
};

} // namespace standin

using standin::SceneCoin;
using standin::SceneCorplogo;
using standin::StatusReporter;
