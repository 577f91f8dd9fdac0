// The four full-screen panels of a play: title, game, pause and continue.
// Each exists at most once.
#pragma once
#include <cstdint>
#include <memory>

#include "game/frame/app/standin_arcade.h"
#include "game/frame/play/game.h"
#include "kgui/window.h"

class HowToPlay;

namespace strivalon {
namespace title {
class Background;
}

class TitlePanel : public kgui::Panel {
public:
    explicit TitlePanel(kgui::Window* parent);
    ~TitlePanel() override;
    bool handleEvent(kgui::Event* event) override;
    void update() override;
    void draw() override;
    void close() override;
    static TitlePanel* current();
    int32_t getFrameCount() const { return frames_; }
    const title::Background* getBackground() const { return background_.get(); }

private:
    std::unique_ptr<title::Background> background_;
    int32_t frames_ = 0;
    bool startHeld_ = false;
};

class GamePanel : public kgui::Panel {
public:
    GamePanel(kgui::Window* parent, Game* game);
    ~GamePanel() override;
    bool handleEvent(kgui::Event* event) override;
    void update() override;
    void draw() override;
    void close() override;
    static GamePanel* current();
    Game* getGame() const { return game_; }
    int32_t getReplayFrames() const { return replayFrames_; }
    int32_t getReplayLimit() const { return replayLimit_; }
    // The how-to-play overlay of a replayed Game, or null.
    const HowToPlay* getHowToPlay() const { return howToPlay_.get(); }

private:
    void releaseGame();
    Game* game_;
    int32_t replayFrames_ = 0;
    int32_t replayLimit_ = 1800;
    std::unique_ptr<HowToPlay> howToPlay_;
    int32_t captureSlot_ = 0;
    int32_t captureFrames_ = 0;
    bool warmedUp_ = false;
};

// Laid over the game panel; pauses the Game while open.
class PausePanel : public kgui::Panel {
public:
    explicit PausePanel(kgui::Window* parent);
    ~PausePanel() override;
    bool handleEvent(kgui::Event* event) override;
    void update() override;
    void draw() override;
    static PausePanel* current();
    void startClosing();
    bool closing() const { return closeEnd_ != 0; }

private:
    uint32_t openTime_, openEnd_;
    uint32_t closeTime_ = 0, closeEnd_ = 0;
    bool escapePressed_ = false;   // an Escape press began while open
};

class ContinuePanel : public kgui::Panel {
public:
    explicit ContinuePanel(kgui::Window* parent);
    ~ContinuePanel() override;
    bool handleEvent(kgui::Event* event) override;
    void update() override;
    void draw() override;
    static ContinuePanel* current();
    void startClosing();

private:
    uint32_t openTime_, openEnd_;
    uint32_t closeTime_ = 0, closeEnd_ = 0;
    SceneContinue* scene_;
    bool finished_ = false;
};

void createTitlePanel();
void createGamePanel(Game* game);
void openPausePanel();
void createContinuePanel();
void resetPanelTimers();
// 1 when the attract demo should give way to the title.
int shouldLeaveDemo();
void startGameFromTitle();
// After a failed play start: the title again when no panel is left.
void createTitlePanelAfterError();
// Set when the attract demo could not be started; the title skips it then.
extern bool attractDemoBroken;
// Milliseconds for the panels' open and close times (tests set their own).
extern uint32_t (*panelClock)();

} // namespace strivalon
