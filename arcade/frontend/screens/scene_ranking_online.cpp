/*
 * Plays one online board as a layout whose row placeholders are replaced by text rows built in the
 * constructor. Start creates the instance; Update reads the label frames once the player is ready,
 * pauses at the ready label, counts the hold down and lets the animation run on. IsAtEnd reports
 * the end label, and Stop drops the instance and ends the updates.
 */
#include "arcade/frontend/screens/scene_ranking_online.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "arcade/frontend/font/jf_font.h"

const char* const SceneRankingOnlineJlimpl::kTitles[OrbsysRankingMessage::kBoards] = {
    "Rank_zenkoku", "Rank_zen_syuu", "Rank_zen_getu", "Rank_tenpo", "Rank_tenpo_syuu", "Rank_tenpo_getu"};

namespace {

const LayoutLabel kLabels[] = {{"SCENE_START", 0}, {"SCENE_IN", 1}, {"SCENE_READY", 2}, {"SCENE_END", 3}, {nullptr, 0}};
constexpr char kRowPrefix[] = "NO_TEX_SCORE_";

}  // namespace

// The scan takes at most three digits, so NO_TEX_SCORE_004 gives 4; the prefix without a number
// gives -2, which keeps the placeholder itself off the screen.
int SceneRankingOnlineJlimpl::ElementAction(const char* name) const {
  if (!name) return -1;
  if (std::strncmp(name, kRowPrefix, sizeof kRowPrefix - 1) == 0) {
    int n = -1;
    if (std::sscanf(name, "NO_TEX_SCORE_%03d", &n) != 1 || n < 0) return -2;
    return n;
  }
  for (int i = 0; i < OrbsysRankingMessage::kBoards; ++i)
    if (std::strcmp(name, kTitles[i]) == 0) return i == board_ ? -1 : -2;
  return -1;
}

void SceneRankingOnlineJlimpl::DrawPrim(const ly::LYPRIM& prim, float x, float y) {
  const int action = ElementAction(PrimName(prim));
  if (action == -1) {
    JlLayoutImpl::DrawPrim(prim, x, y);
    return;
  }
  // Placeholders beyond the entries stay blank: with 3 rows, 0 to 2 are drawn and 3 onwards are
  // skipped.
  if (action < 0 || action >= static_cast<int>(rows.size()) || !rows[action]) return;
  JfRankRow& row = *rows[action];
  row.alpha = prim.alpha / 255.0f;
  row.Draw(prim.translation[0] + x, prim.translation[1] + y);
}

SceneRankingOnline::SceneRankingOnline(const std::vector<OnlineRankingEntry>& entries, int board)
    : board_(board), entries_(entries) {
  impl_ = new (std::nothrow) SceneRankingOnlineJlimpl(board);
  if (impl_) {
    // player_ owns the object; impl_ is a second pointer to it for reaching the rows and must not
    // be deleted.
    player_.reset(impl_);
  } else {
    CreatePlayer();
  }
  LoadLayout("resource/arcade/ranking", "resource/arcade/ranking/online_ranking.ldt");
  if (!GetFontHolder().font) JfFont::Load();
  if (impl_) {
    for (const OnlineRankingEntry& e : entries_) {
      auto row = std::make_unique<JfRankRow>();
      row->rank = e.rank;
      row->score = e.score;
      row->name = e.name;
      row->text2 = e.pref.substr(0, 63);
      row->text3 = e.shop.substr(0, 63);
      row->color = e.rank == 1 ? 1 : 0;
      row->noName = board >= 3;
      row->Build();
      impl_->rows.push_back(std::move(row));
    }
  }
}

// Runs before the base destructor destroys the player that the instance belongs to.
SceneRankingOnline::~SceneRankingOnline() { ReleaseInstance(instance_); }

void SceneRankingOnline::Start() {
  ReleaseInstance(instance_);
  instance_ = StartLayout();
  step_ = Step::WaitReady;
}

bool SceneRankingOnline::IsAtEnd() {
  if (!instance_) return true;
  // Until the labels are read frames_ holds zeros, and frame 0 would pass for the end.
  if (!labelsRead_) return false;
  if (instance_->IsAtFrame(frames_[3])) {
    instance_->Pause(true);
    return true;
  }
  return false;
}

void SceneRankingOnline::Stop() {
  ReleaseInstance(instance_);
  stopped_ = true;
}

void SceneRankingOnline::Update() {
  if (stopped_) return;
  if (!labelsRead_ && PlayerReady()) {
    ReadLabels(kLabels, frames_);
    labelsRead_ = true;
  }
  switch (step_) {
    case Step::WaitReady:
      if (labelsRead_ && instance_ && instance_->IsAtFrame(frames_[2])) {
        instance_->Pause(true);
        holdFrames_ = kHoldFrames;
        step_ = Step::Countdown;
      }
      break;
    case Step::Countdown:
      // The pause leaves 300 here, so the 300th call after it reaches 0 and resumes.
      if (--holdFrames_ <= 0) {
        if (instance_) instance_->Pause(false);
        step_ = Step::None;
      }
      break;
    default: break;
  }
}
