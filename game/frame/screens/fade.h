// Screen changes: a fade window darkens the screen over 60 frames, waits for
// the music fade and then does its one action. At most one exists at a time.
#pragma once
#include <cstdint>
#include <string>

#include "game/frame/play/game.h"
#include "kgui/window.h"

namespace strivalon {

// What travels from the end of a play to the ranking screen.
struct RankingEntry {
    int32_t qualifies = 0;
    int32_t level = 0;
    int32_t value = 0;
    int32_t rank = 1;
    std::string name;
};
RankingEntry makeRankingEntry();
// Fills the entry from the running Game and the local rankings.
void checkRankingEntry(RankingEntry& entry);
// 10 x whole score + min(continues, 9).
int32_t rankingValue(double score, int32_t continues);

// The title music plays (set by the title panel, cleared when a play starts).
extern bool titleMusicPlaying;

class FadeoutWindow : public kgui::Window {
public:
    ~FadeoutWindow() override;
    void update() override;
    void draw() override;
    virtual void onFadeEnd() = 0;
    // True when the window stays the fade window after its action.
    virtual bool keepsBlocking() const { return false; }
    static FadeoutWindow* current();

protected:
    FadeoutWindow(kgui::Window* parent, bool fadeMusic);
    // Closes the panel this window lies on.
    void closeUnderlyingPanel();
    int32_t fadeLength_ = 60;
    bool acted_ = false;
};

class FadeToGameWindow : public FadeoutWindow {
public:
    FadeToGameWindow(kgui::Window* parent, const GameStartRecord& record);
    void onFadeEnd() override;

private:
    GameStartRecord record_;
};

class FadeToTitleWindow : public FadeoutWindow {
public:
    explicit FadeToTitleWindow(kgui::Window* parent);
    void onFadeEnd() override;
};

class FadeToExitPanel : public FadeoutWindow {
public:
    explicit FadeToExitPanel(kgui::Window* parent);
    void onFadeEnd() override;
    bool keepsBlocking() const override;
};

class FadeToRankingWindow : public FadeoutWindow {
public:
    FadeToRankingWindow(kgui::Window* parent, const RankingEntry& entry);
    void onFadeEnd() override;

private:
    RankingEntry entry_;
};

class FadeToModeSelectWindow : public FadeoutWindow {
public:
    explicit FadeToModeSelectWindow(kgui::Window* parent);
    void onFadeEnd() override;
};

// An invisible 180-frame timer after the last stage; then the ranking.
class EndingWindow : public kgui::Window {
public:
    explicit EndingWindow(kgui::Window* parent);
    void update() override;
    void draw() override {}

private:
    int32_t fadeLength_ = 180;
    float alpha_ = 0;
    bool done_ = false;
};

// Creators: nothing when a fade window exists (and the condition says no).
void createFadeToGameWindow(const GameStartRecord& record, kgui::Window* parent);
void createFadeToGameWindowFromTitle(const GameStartRecord& record);
void returnToTitle();
void createFadeToTitleWindow(kgui::Window* panel);
void createFadeToExitPanel();
void createFadeToRankingWindow(kgui::Window* parent, const RankingEntry& entry);
void createFadeToModeSelectWindow(kgui::Window* parent);
void createEndingWindow();

// The text on stderr and in a message dialog on the root view.
void showErrorDialog(const std::string& text);

} // namespace strivalon
