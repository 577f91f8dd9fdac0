// Ranking messages to the network service: the result of a play as a card
// detail update (kind 9, request 772) and the fetch of one online board
// (kind 15); the cache of the six boards fetched in the background.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "arcade/frontend/arcade_system.h"
#include "arcade/net/orbsys_message.h"

// One row of an online board (texts in Shift-JIS as the service's records give them).
struct OnlineRankingEntry {
  int32_t rank = 0;
  int32_t score = 0;
  std::string name;
  std::string pref;
  std::string shop;
};

class OrbsysRankingMessage : public OrbsysMessage, public RankingSubmission {
 public:
  enum Result { kIdle = 0, kDone = 1, kWaiting = 2, kFailed = -100 };
  static constexpr int kBoards = 6;
  // The service's ranking code of a board kind (0..5), 0 for any other.
  static int RankingCode(int board);

  static std::shared_ptr<OrbsysRankingMessage> Create();

  // Kind 9: the seven values in order: level, control type, sc, stage,
  // continues, 0, time.
  void SetSubmission(const char* cardId, const int32_t (&values)[7]);
  // Kind 15: the board kind (outside 0..5 fetches nothing) for the level.
  void SetFetch(int board, int level);

  int Send(int kind) override;
  void OnReply(int kind) override;

  int GetResult() const override { return result_.load(std::memory_order_acquire); }
  void SetWaiting() { result_.store(kWaiting, std::memory_order_release); }
  int GetBoard() const { return board_; }
  const int32_t* GetValues() const { return values_; }
  // The fetched rows; read once the result is done.
  std::vector<OnlineRankingEntry> GetEntries() const;

 private:
  void SetResult(int r) { result_.store(r, std::memory_order_release); }

  std::string cardId_;
  int32_t values_[7] = {};
  int board_ = 6;
  int level_ = 0;
  mutable std::mutex dataLock_;
  std::vector<OnlineRankingEntry> entries_;
  std::atomic<int> result_{kIdle};
};
typedef std::shared_ptr<OrbsysRankingMessage> OrbsysRankingMessagePtr;

// The network half of the end-of-play submission: sends the play's result
// when it qualifies (normal course, a valid card, a new level or a score not
// below the card's best).
void SubmitOnlineRanking();
// Seconds since 1970 for the submission (injectable for tests; null: the clock).
void SetRankingTimeSource(int64_t (*now)());

class OnlineRankingCache {
 public:
  static OnlineRankingCache* Instance();
  // Once a frame.
  void Update();

  // Stores a board's rows and marks it valid.
  void Fill(int board, std::vector<OnlineRankingEntry> entries);
  bool IsValid(int board) const;
  std::vector<OnlineRankingEntry> Entries(int board) const;
  int NextIndex() const { return next_; }
  int WaitSeconds() const { return wait_; }
  // Forgets everything (tests).
  void Reset();

 private:
  struct Slot {
    bool valid = false;
    std::vector<OnlineRankingEntry> entries;
  };
  Slot slots_[OrbsysRankingMessage::kBoards];
  int next_ = 0;
  OrbsysRankingMessagePtr message_;
  bool busy_ = false;
  uint32_t frames_ = 0;
  int wait_ = 60;
};
