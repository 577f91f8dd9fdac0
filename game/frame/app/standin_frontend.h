// Arcade front end: the status reporter (the ranking store, the flow screens,
// the logo and the coin overlay are the front end's own).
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
#include "arcade/frontend/screens/scene_coin.h"
#include "arcade/frontend/screens/scene_continue.h"
#include "arcade/frontend/screens/scene_corplogo.h"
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

} // namespace standin

using standin::StatusReporter;
