/*
 * Sends a play's result to the network service and keeps the online boards cached. A message is
 * filled by SetSubmission or SetFetch, marked waiting and queued with the message manager; Send
 * then builds the request text and OnReply turns the answer into a result code. Callers poll
 * GetResult, and fetched rows are stored before the code becomes kDone. The cache runs from
 * Update, one board at a time, and copies rows out of the finished message. It has no lock of its
 * own, so calls to it must not overlap between threads.
 */
#include "arcade/frontend/ranking_message.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <new>

#include "arcade/frontend/operator_settings.h"
#include "arcade/net/orbsys.h"
#include "arcade/net/orbsys_message_manager.h"
#include "arcade/net/pxd/card.h"
#include "arcade/net/pxd/ranking.h"

namespace {

// Atomic because the source can be replaced while another thread reads the time; null means the
// system clock.
std::atomic<int64_t (*)()> g_time{nullptr};

int64_t nowSeconds() {
  int64_t (*f)() = g_time.load();
  return f ? f() : static_cast<int64_t>(std::time(nullptr));
}


int levelOf(const OperatorSettings& s) { return s.difficulty; }

template <typename Controller>
bool makeRequest(int level, std::string& text) {
  std::unique_ptr<Controller> c(new (std::nothrow) Controller);
  // A failed allocation gives false, which Send turns into kFailed.
  return c && c->RequestByPcol(0, 10, static_cast<uint32_t>(level), text);
}

template <typename Controller>
void readReply(const char* text, std::vector<OnlineRankingEntry>& out) {
  std::unique_ptr<Controller> c(new (std::nothrow) Controller);
  if (!c) return;
  // The list type differs by controller, so it is taken from the return type of ParseRanks; the
  // unique_ptr deletes the list on leaving.
  auto list = std::unique_ptr<std::remove_pointer_t<decltype(c->ParseRanks(text))>>(c->ParseRanks(text));
  if (!list) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    const auto* r = list->GetAt(i);
    OnlineRankingEntry e;
    e.rank = r->GetRank2();
    e.score = static_cast<int32_t>(r->GetScoreUi(1));
    e.name = r->GetPlayerName();
    e.pref = r->GetPref();
    e.shop = r->GetTenpoName();
    // Rows are added to what `out` already holds, so the caller starts with an empty vector.
    out.push_back(e);
  }
}

// The controllers are separate types, so the board number has to pick a template instance at
// compile time. The order here must match boardReply and the codes in RankingCode.
bool boardRequest(int board, int level, std::string& text) {
  using namespace PXD;
  switch (board) {
    case 0: return makeRequest<PCol1ScoreRankController::CPCol1ScoreRankController>(level, text);
    case 1: return makeRequest<WPCol1ScoreRankController::CWPCol1ScoreRankController>(level, text);
    case 2: return makeRequest<MPCol1ScoreRankController::CMPCol1ScoreRankController>(level, text);
    case 3: return makeRequest<TPCol1ScoreRankController::CTPCol1ScoreRankController>(level, text);
    case 4: return makeRequest<WTPCol1ScoreRankController::CWTPCol1ScoreRankController>(level, text);
    case 5: return makeRequest<MTPCol1ScoreRankController::CMTPCol1ScoreRankController>(level, text);
    default: return false;
  }
}

void boardReply(int board, const char* text, std::vector<OnlineRankingEntry>& out) {
  using namespace PXD;
  switch (board) {
    case 0: readReply<PCol1ScoreRankController::CPCol1ScoreRankController>(text, out); break;
    case 1: readReply<WPCol1ScoreRankController::CWPCol1ScoreRankController>(text, out); break;
    case 2: readReply<MPCol1ScoreRankController::CMPCol1ScoreRankController>(text, out); break;
    case 3: readReply<TPCol1ScoreRankController::CTPCol1ScoreRankController>(text, out); break;
    case 4: readReply<WTPCol1ScoreRankController::CWTPCol1ScoreRankController>(text, out); break;
    case 5: readReply<MTPCol1ScoreRankController::CMTPCol1ScoreRankController>(text, out); break;
    default: break;
  }
}

}  // namespace

void SetRankingTimeSource(int64_t (*now)()) { g_time = now; }

int OrbsysRankingMessage::RankingCode(int board) {
  // Indexed by board number, and not in ascending order: board 1 is 4242, board 2 is 4241.
  static const int codes[kBoards] = {4144, 4242, 4241, 4243, 4245, 4244};
  return board >= 0 && board < kBoards ? codes[board] : 0;
}

std::shared_ptr<OrbsysRankingMessage> OrbsysRankingMessage::Create() {
  return std::shared_ptr<OrbsysRankingMessage>(new (std::nothrow) OrbsysRankingMessage);
}

void OrbsysRankingMessage::SetSubmission(const char* cardId, const int32_t (&values)[7]) {
  kind = 9;
  cardId_ = cardId ? cardId : "";
  std::copy(values, values + 7, values_);
}

void OrbsysRankingMessage::SetFetch(int board, int level) {
  kind = 15;
  // Board 6 stands for none: boardRequest refuses it, so Send fails instead of asking for a wrong
  // board.
  board_ = board >= 0 && board < kBoards ? board : 6;
  level_ = level;
}

std::vector<OnlineRankingEntry> OrbsysRankingMessage::GetEntries() const {
  std::lock_guard<std::mutex> g(dataLock_);
  return entries_;
}

int OrbsysRankingMessage::Send(int k) {
  std::string text;
  if (k == 9) {
    std::unique_ptr<PXD::CardDetailController::CCardDetailController> c(
        PXD::NewCardDetailController(cardId_.c_str(), nullptr));
    PXD::CardDetail::CCardDetail* d = PXD::NewCardDetail();
    if (!c || !d) {
      delete d;
      SetResult(kFailed);
      return 0;
    }
    d->SetCardId(cardId_.c_str());
    // The positions follow the array built in SubmitOnlineRanking: level, control type, then the
    // five unsigned scores from index 2 on.
    d->SetPcol1(static_cast<uint32_t>(values_[0]));
    d->SetScoreI1(values_[1]);
    d->SetScoreUi1(static_cast<uint32_t>(values_[2]));
    d->SetScoreUi2(static_cast<uint32_t>(values_[3]));
    d->SetScoreUi3(static_cast<uint32_t>(values_[4]));
    d->SetScoreUi4(static_cast<uint32_t>(values_[5]));
    d->SetScoreUi5(static_cast<uint32_t>(values_[6]));
    int r = c->MakeUpdateRequest(d, text)
                ? OrbsysRequestCardUpdate(cardId_.c_str(), 772, text.data(), static_cast<int>(text.size()))
                : 0;
    // Results other than 1 mean that nothing is under way, so the message fails now and its poller
    // does not wait for a reply.
    if (r != 1) SetResult(kFailed);
    return r;
  }
  if (k == 15) {
    int r = boardRequest(board_, level_, text) ? OrbsysRequestRankingData(RankingCode(board_), text.c_str()) : 0;
    if (r != 1) SetResult(kFailed);
    return r;
  }
  return 1;
}

void OrbsysRankingMessage::OnReply(int k) {
  // Kind 4 fails the message whatever it was sent as, so this test must precede the comparison
  // with `kind`.
  if (k == 4) {
    SetResult(kFailed);
    return;
  }
  if (k != kind) return;
  if (k == 9) {
    const OrbsysCardData* d = OrbsysGetCardData();
    if (OrbsysIsCardResultOk() == 1 && d && d->length > 0 && d->data) {
      // The data comes with a length, so it is copied into a string to give the parser a
      // terminated text.
      std::string text(reinterpret_cast<const char*>(d->data), static_cast<size_t>(d->length));
      std::unique_ptr<PXD::CardDetailController::CCardDetailController> c(
          PXD::NewCardDetailController(cardId_.c_str(), nullptr));
      std::unique_ptr<PXD::CardDetail::CCardDetail> detail(c ? c->ParseCardDetail(text.c_str()) : nullptr);
      SetResult(kDone);
    } else {
      SetResult(kFailed);
    }
    return;
  }
  if (k == 15) {
    const OrbsysDataRef* d = OrbsysGetRankingData();
    if (!d || d->length <= 0 || !d->data) {
      SetResult(kFailed);
      return;
    }
    std::string text(reinterpret_cast<const char*>(d->data), static_cast<size_t>(d->length));
    {
      std::lock_guard<std::mutex> g(dataLock_);
      boardReply(board_, text.c_str(), entries_);
    }
    // Stored after the rows are in place and the lock is released; a poller that sees kDone can
    // read the complete entries.
    SetResult(kDone);
  }
}

void SubmitOnlineRanking() {
  ArcadeSystem* sys = GetArcadeSystem();
  if (!sys) return;
  // Dropped before the checks below, so a play that does not qualify leaves no earlier submission
  // behind.
  sys->rankingMessage.reset();
  const OperatorSettings& s = OperatorSettingsOrDefaults();
  const PlayStatus st = CurrentPlayStatus();
  const int32_t sc = PlayResultValue(st);
  const PlayCardRecord& card = sys->card;
  if (s.course == 0 || !card.valid || card.cardIdText.empty()) return;
  const int level = levelOf(s);
  // The best score counts only for its own level. With a best of 5000 on level 2, a 4000 on level
  // 2 is not sent, but a 4000 on level 1 is, and so is an equal 5000.
  if (level == card.bestLevel && sc < card.bestScore) return;
  auto m = OrbsysRankingMessage::Create();
  if (!m) return;
  const int32_t values[7] = {level, s.inputType, sc, st.stage, st.continues, 0,
                             static_cast<int32_t>(nowSeconds())};
  m->SetSubmission(card.cardIdText.c_str(), values);
  // Set before the message is queued; afterwards it could overwrite a result that has already
  // arrived.
  m->SetWaiting();
  sys->SetRankingSubmission(m);
  sys->rankingState = 1;
  OrbsysMessageManager* mgr = OrbsysMessageManager::GetInstance();
  if (mgr) mgr->AddMessage(m);
}

OnlineRankingCache* OnlineRankingCache::Instance() {
  static OnlineRankingCache cache;
  return &cache;
}

// Assigning a fresh object also restores the first wait of 60 and drops the pending message, whose
// late reply then no longer reaches the cache.
void OnlineRankingCache::Reset() { *this = OnlineRankingCache(); }

void OnlineRankingCache::Fill(int board, std::vector<OnlineRankingEntry> entries) {
  if (board < 0 || board >= OrbsysRankingMessage::kBoards) return;
  slots_[board].entries = std::move(entries);
  slots_[board].valid = true;
}

bool OnlineRankingCache::IsValid(int board) const {
  return board >= 0 && board < OrbsysRankingMessage::kBoards && slots_[board].valid;
}

std::vector<OnlineRankingEntry> OnlineRankingCache::Entries(int board) const {
  return IsValid(board) ? slots_[board].entries : std::vector<OnlineRankingEntry>();
}

void OnlineRankingCache::Update() {
  ++frames_;
  // The result is collected before the check for a running play, so a fetch begun earlier still
  // completes during one.
  if (busy_ && message_) {
    const int r = message_->GetResult();
    if (r == OrbsysRankingMessage::kDone) {
      Fill(next_, message_->GetEntries());
      // After the last board the round restarts at 0 with a wait of 600, which then applies
      // between single boards too until Reset.
      if (++next_ >= OrbsysRankingMessage::kBoards) {
        next_ = 0;
        wait_ = 600;
      }
      busy_ = false;
      message_.reset();
    } else if (r < 0) {
      busy_ = false;
      message_.reset();
    }
  }
  ArcadeSystem* sys = GetArcadeSystem();
  if (sys && sys->playing) return;
  // Whole units of 60 calls must exceed the wait: with 60, the fetch starts at call 3660, as 3659
  // / 60 is still 60. The count goes on during a play, so a fetch may start right after it.
  if (frames_ / 60 <= static_cast<uint32_t>(wait_)) return;
  OrbsysMessageManager* mgr = OrbsysMessageManager::Instance();
  if (!mgr || !mgr->IsQueueEmpty()) return;
  // Reset before the allocation, so a failure there also waits the full time before the next try.
  frames_ = 0;
  auto m = OrbsysRankingMessage::Create();
  if (!m) return;
  m->SetFetch(next_, levelOf(OperatorSettingsOrDefaults()));
  m->SetWaiting();
  // Replaces a fetch still waiting from before; its reply would go to the old message, and next_
  // still names the same board.
  message_ = m;
  busy_ = true;
  mgr->AddMessage(m);
}
