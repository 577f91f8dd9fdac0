/*
 * Runs the boss fight and the closing of a stage as two scenes driven by frame numbers, each set
 * up by a values struct it keeps by reference. BossScene clears the field, starts the music and
 * makes the boss at set frames, then polls the boss until it is dead and ends itself. EndScene
 * decides at construction whether an all-clear window is due, and that choice picks its last
 * frame. The Game, settings, log and views are tested for null, so both scenes can still reach
 * their end without them.
 */
#include "game/stages/bossscene.h"

#include <chrono>

#include "arcade/frontend/playlog.h"
#include "arcade/frontend/screens/scene_allclear.h"
#include "arcade/frontend/screens/scene_gamesub.h"
#include "arcade/frontend/sprites/capture.h"
#include "arcade/frontend/operator_settings.h"
#include "game/frame/app/app.h"
#include "game/frame/play/game.h"
#include "game/frame/play/scrollstate.h"
#include "game/frame/screens/fade.h"
#include "game/frame/sound/music.h"
#include "game/frame/sound/xactsound.h"
#include "game/objects/enemy.h"
#include "game/objects/overlays.h"
#include "kgui/view.h"

namespace strivalon {

const EndSceneValues kEndScene{};
const EndSceneValues kShortCourseEndScene{240, 240, EndSceneValues::kShortCourse};
const EndSceneValues kCourseEndScene{1, 180, EndSceneValues::kCourseEnd};

BossScene::BossScene(const BossSceneValues& values) : values_(values) {
    if (values_.scrollDown) setScroll(0.0f, -0.4f, 0.0f);
    if (values_.constructorCamera)
        if (IGame* g = getGame()) g->setCameraRange(0.0f, 0.0f, 0.0f, 0.0f);
    if (LogSystem* log = GetLogSystem()) log->WriteBossStart();
}

BossScene::~BossScene() {
    if (LogSystem* log = GetLogSystem()) log->WriteBossClear();
}

void BossScene::progress(int32_t f) {
    IGame* g = getGame();
    if (f == 0) {
        destroyAllEnemies(getThreadSpecificMethod());
        if (values_.music) fadeOutMusic(2500);
        new Warning(values_.caption);
    }
    if (f == 200) {
        if (values_.music) {
            // Normally over already; bounded, and at once without a sound engine.
            c_XactSound::instance().waitForMusicFade();
            playStageMusic(values_.music);
        }
        // Runs ahead of the boss block below, so with bossFrame 200 the stage's hook has finished
        // before createBoss is called.
        if (values_.atFrame200) values_.atFrame200();
    }
    if (f == values_.bossFrame) {
        boss_ = values_.createBoss ? values_.createBoss() : nullptr;
        bossMade_ = true;
        if (g) {
            g->setBossMode(true);
            if (values_.bossCamera)
                g->setCameraRange(values_.cameraMax[0], values_.cameraMax[1], values_.cameraMin[0],
                                  values_.cameraMin[1]);
        }
        if (values_.skipBossFrameCheck) return;
    }
    // bossMade_ tells a boss that is not yet due from one that createBoss did not deliver. boss_
    // is null in both cases, and without the flag the scene would end on frame 0.
    if (!bossMade_) return;
    // A boss that could not be built counts as gone.
    if (boss_ && !boss_->isDead()) return;
    if (values_.destroyEnemiesAtEnd) destroyAllEnemies(getThreadSpecificMethod());
    if (g) g->setBossMode(false);
    fadeOutMusic(3000);
    end();
}

EndScene::EndScene(const EndSceneValues& values, BackgroundBase* const& background)
    : values_(values), background_(background) {
    if (values_.allClear == EndSceneValues::kShortCourse) {
        // The course is read once, here; without settings there is no all-clear.
        const OperatorSettings* s = GetOperatorSettings();
        allClear_ = s && s->course == 0;
    } else {
        allClear_ = values_.allClear == EndSceneValues::kCourseEnd;
    }
}

void EndScene::progress(int32_t f) {
    IGame* g = getGame();
    if (f == values_.fadeFrame && background_) background_->fadeState = BackgroundBase::kFadingOut;
    if (f == values_.resultFrame && g) g->showStageResult();
    if (allClear_ && f == values_.allClearFrame) {
        AllClearRequest r;
        r.showFrames = 300;
        if (values_.allClear == EndSceneValues::kCourseEnd) {
            ArcadeCapture::SetEnabled(false);
            // playStartTime must be in seconds on this same clock, since the two are subtracted;
            // the cast drops the fraction.
            const double now = std::chrono::duration<double>(
                                   std::chrono::high_resolution_clock::now().time_since_epoch()).count();
            r.playSeconds = static_cast<int32_t>(now - playStartTime);
            r.score = g ? rankingValue(g->getScore(), g->getContinueCount()) : 0;
            r.form = SceneAllClear::kFormAllClear;
        }
        if (kgui::View* root = kgui::View::getRoot()) SceneAllClear::Create(root, r);
        if (SceneGameSub::PlayPart* p = SceneGameSub::PlayPart::Instance()) p->FadeOutHud();
    }
    // Frames are matched by equality, so progress must be given every frame number: with the
    // standard values, missing 700, or 1120 with the window, would leave the scene running.
    if (f == (allClear_ ? values_.allClearEndFrame : values_.endFrame)) end();
}

} // namespace strivalon
