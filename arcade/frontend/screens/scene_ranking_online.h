// One online ranking board of the attract ranking: the layout
// "online_ranking.ldt" with this board's title and one text row per entry,
// held 300 frames on "SCENE_READY".
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "arcade/frontend/font/jf_font_string.h"
#include "arcade/frontend/layout/jl_layout.h"
#include "arcade/frontend/ranking_message.h"
#include "arcade/frontend/screens/screen_base.h"

class SceneRankingOnline;

// Draws the rows at their placeholders and only this board's title.
class SceneRankingOnlineJlimpl : public JlLayoutImpl {
 public:
  static const char* const kTitles[OrbsysRankingMessage::kBoards];
  explicit SceneRankingOnlineJlimpl(int board) : board_(board) {}
  void DrawPrim(const ly::LYPRIM& prim, float x, float y) override;
  // What the element hook does with an element of this name: -1 draw as
  // usual, -2 leave out, n >= 0 draw row n (an empty placeholder: nothing).
  int ElementAction(const char* name) const;

  std::vector<std::unique_ptr<JfRankRow>> rows;

 private:
  int board_;
};

class SceneRankingOnline : public SceneJllayoutBase {
 public:
  static constexpr int kHoldFrames = 300;
  // Boards 3 to 5 (shops) leave out the name column.
  SceneRankingOnline(const std::vector<OnlineRankingEntry>& entries, int board);
  ~SceneRankingOnline() override;

  void Start();
  bool IsAtEnd();
  void Stop();
  void Draw() { DrawLayout(); }
  // The board's step, once a frame before the owner advances the player.
  void Update();

  bool Stopped() const { return stopped_; }
  int Board() const { return board_; }
  int HoldFrames() const { return holdFrames_; }
  const std::vector<OnlineRankingEntry>& Entries() const { return entries_; }
  SceneRankingOnlineJlimpl* Impl() { return impl_; }

 private:
  enum class Step { None, WaitReady, Countdown };
  JlLayoutObj* instance_ = nullptr;
  int32_t frames_[4] = {};
  int board_;
  std::vector<OnlineRankingEntry> entries_;
  bool stopped_ = false;
  Step step_ = Step::None;
  int holdFrames_ = 0;
  SceneRankingOnlineJlimpl* impl_ = nullptr;
  bool labelsRead_ = false;
};
