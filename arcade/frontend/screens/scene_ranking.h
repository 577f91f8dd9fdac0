// The local ranking: in the attract sequence (mode 0) the ten best of one
// table with the pictures of the best plays; after a play that made the table
// (mode 1) the name entry in the new row, saved when the screen closes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arcade/frontend/screens/ranking_parts.h"
#include "arcade/frontend/screens/title_background.h"
#include "kgui/window.h"

namespace strivalon {
struct RankingEntry;
}

class SceneRankingOnline;

class SceneRanking : public kgui::Panel {
public:
    using TimerObj = SceneRankingParts::TimerObj;
    using NameObj = SceneRankingParts::NameObj;

    static SceneRanking* Create(kgui::Window* parent, const strivalon::RankingEntry& request);
    ~SceneRanking() override;
    void update() override;
    void draw() override;
    void close() override;

    static SceneRanking* current();
    int32_t State() const { return state_; }
    int32_t Mode() const { return mode_; }
    const std::vector<NameObj>& Rows() const { return rows_; }
    SceneNameEntry& Entry() { return entry_; }
    const TimerObj& Timer() const { return timer_; }
    // Pictures in the strip (0: the logo in black frames).
    int32_t Pictures() const { return pictures_; }
    const strivalon::title::Background* TitleBackground() const { return background_.get(); }
    // The online boards of this attract cycle and the one playing.
    size_t BoardCount() const { return boards_.size(); }
    const SceneRankingOnline* CurrentBoard() const;

private:
    SceneRanking(kgui::Window* parent, const strivalon::RankingEntry& request);
    bool RowsMoving() const;
    void Commit();
    void ReportPlayEnd();
    void ShowCoinMessage();
    void DrawStrip(float alpha) const;
    void AddOnlineBoards();
    void DrawLocal();

    int32_t state_ = 1;
    int32_t mode_ = 0;
    int32_t table_ = 2;
    uint32_t score_ = 0;
    int32_t newRank_ = 1;
    std::string name_;
    bool startSkip_ = false;
    RankNameCells cells_;
    std::vector<NameObj> rows_;
    TimerObj timer_;
    bool startPossible_ = false;
    SceneNameEntry entry_;
    struct Slot {
        float y = 0;
        unsigned texture = 0;
    };
    Slot strip_[5];
    float stripX_ = 448, stripY_ = 0, frameDX_ = -300, frameDY_ = 300;
    float alpha_ = 1.0f;
    int32_t pictures_ = 0;
    int32_t counter_ = 0;
    int32_t fadeIn_ = 30;
    bool messageHidden_ = false;
    bool committed_ = false;
    bool ended_ = false;
    std::vector<std::unique_ptr<SceneRankingOnline>> boards_;
    std::unique_ptr<strivalon::title::Background> background_;
    size_t board_ = 0;
};
