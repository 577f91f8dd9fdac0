// The countdown, the ranking row and the three-letter name entry drawn from
// the sheet "03_08_rank_name"; their owners update and draw them every frame
// inside Begin2DOverlay / End2DOverlay. The ranking screen takes TimerObj and
// NameObj in as SceneRanking::TimerObj and SceneRanking::NameObj.
#pragma once
#include <cstdint>
#include <string>

#include "arcade/frontend/screens/screen_base.h"

class ArcadeTexture;
struct ArcadeCell;

constexpr int kRankNameCellCount = 171;

// The bound cells of "03_08_rank_name".
struct RankNameCells {
    RankNameCells();
    void Bind();
    const ArcadeTexture* sheet = nullptr;
    const ArcadeCell* cells[kRankNameCellCount] = {};
    void Draw(int cell, float x, float y, float alpha) const;
};

// The 38 letters of the name entry: A-Z, 0-9, '_', space.
extern const char kNameAlphabet[39];
// True when the first three characters are a refused name.
bool IsRefusedName(const char* name);
constexpr const char* kReplacementName = "SUC";

namespace SceneRankingParts {

class TimerObj : public SceneSingleResBase {
public:
    enum { kFadingIn = 0, kFadingOut = 1, kHidden = 2, kShown = 3 };
    TimerObj();
    void Update();
    void Draw(bool caption) const;
    // The two digits shown: tens and units of the whole seconds.
    int TensDigit() const;
    int UnitsDigit() const;

    RankNameCells cells;
    int32_t state = kFadingIn;
    float x = 120, y = 522;
    int32_t framesLeft = 1800;
    float scaleX = 1, scaleY = 1;
    float alpha = 1;
    bool hidden = false;
};

} // namespace SceneRankingParts

class SceneNameEntry : public SceneSingleResBase {
public:
    SceneNameEntry();
    // One frame of input from the menu buttons.
    void Update();
    // One frame with the given menu mask (up 0x01, down 0x02, left 0x04,
    // right 0x08, button 1 0x10, button 2 0x20).
    void UpdateWith(uint32_t buttons);
    void Draw() const;
    // The stored name: "SUC" when empty or refused; unset trailing positions
    // dropped, unset inner ones spaces.
    std::string GetName() const;
    // Ends the entry as a time-out does.
    void Finish();
    // Starts from a known name (a card's): its characters set, the letter at
    // the cursor the first of them.
    void Preset(const std::string& name);

    bool Finished() const { return finished_; }
    int Cursor() const { return cursor_; }
    int LetterIndex() const { return letter_; }
    char Letter() const { return kNameAlphabet[letter_]; }
    const char* RawName() const { return name_; }
    int FramesSinceFinished() const { return framesSinceFinished_; }

    RankNameCells cells;
    float x = 0, y = 0;
    float alpha = 1;
    bool hidden = false;

private:
    static bool Fires(int16_t counter);
    void Enter();
    void MoveCursor(int to);
    int IndexOf(char c) const;

    char name_[4] = {' ', ' ', ' ', 0};
    bool set_[8] = {true, false, false, false, false, false, false, false};
    int32_t cursor_ = 0;
    int32_t letter_ = 0;
    bool finished_ = false;
    int32_t frames_ = 0;
    int32_t framesSinceFinished_ = 0;
    int16_t hold_[6] = {-1, -1, -1, -1, -1, -1};
};

namespace SceneRankingParts {

class NameObj : public SceneSingleResBase {
public:
    enum { kNormal = 0, kHighlighted = 1, kEntryRow = 2, kNameOnly = 3, kEntryOnly = 4 };
    NameObj();
    void Update();
    void Draw() const;
    // Moves from start to target over `steps` updates after `delay` updates.
    void MoveTo(float toX, float toY, int32_t delayFrames);
    // The cell of one character of the name in this row's kind.
    int CharCell(char c) const;

    RankNameCells cells;
    float x = 0, y = 0;
    float startX = 0, startY = 0;
    float targetX = 0, targetY = 0;
    char name[8] = {};
    bool moving = false;
    int32_t delay = 0;
    int32_t stepCount = 0;
    int32_t steps = 30;
    int32_t rank = 1;
    int32_t score = 0;
    float alpha = 1;
    int32_t kind = kNormal;
    SceneNameEntry* entry = nullptr;   // kinds 2 and 4
};

} // namespace SceneRankingParts
