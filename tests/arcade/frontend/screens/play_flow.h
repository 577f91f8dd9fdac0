// What the play-flow tests share: losing the ship into the continue screen,
// the ranking file a name entry leaves and counts in the play log.
#pragma once
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arcade/frontend/playlog.h"
#include "arcade/frontend/ranking_store.h"
#include "arcade/frontend/screens/scene_continue.h"
#include "arcade/frontend/screens/scene_modeselect.h"
#include "arcade/frontend/screens/scene_ranking.h"
#include "game/frame/play/game.h"
#include "tests/game/frame/screens/fixture.h"

namespace screenstest {

inline std::string readWhole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Occurrences of `what` in `text`.
inline size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class PlayFlowTest : public ScreensTest {
protected:
    // The player's ship dies; the continue screen comes up and counts.
    void loseShip(strivalon::Game* game) {
        strivalon::IPlayer* p = game->getPlayer(0);
        ASSERT_NE(p, nullptr);
        game->waitParallelPhase();
        game->getThreadSpecificMethod()->kill(nullptr, p);
        p->processMessages();
        ASSERT_TRUE(framesUntil([] { return SceneContinue::current() != nullptr; }, 400));
        ASSERT_TRUE(framesUntil([] { return SceneContinue::current()->state == 4; }, 100));
    }
    // The ranking file of the current difficulty in the data drive.
    std::string rankingFile() const {
        return dir + "/data/ranking/sv_ranking_total_lv" + std::to_string(settings->difficulty) + "0000.bin";
    }
    std::string playLog() const { return readWhole(GetLogSystem()->FileName()); }
};

}  // namespace screenstest
