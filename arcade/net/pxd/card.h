// Card, card detail and session data with their request builders and reply readers.
#pragma once
#include <cstdint>
#include <string>

#include "arcade/net/pxd/model.h"
#include "arcade/net/pxd/session.h"

namespace PXD {

namespace Card {

// One card's data in both directions: ParseCard fills it from a reply and MakeUpdateRequest writes
// it out, apart from the inherited card id, which is read but not sent from here.
class CCard : public AppModel::CAppModel {
 public:
  CCard();
  void Clear() override;
  void SetPlayerName(const char* name);  // Shift-JIS, at most 32 bytes
  void SetScoreI1(int32_t v) { scoreI1_ = v; }
  void SetAchieveStatus(const char* text);
  void SetFcol(int index, uint32_t v);  // index 1-3
  const char* GetPlayerName() const { return playerName_; }
  int32_t GetScoreI1() const { return scoreI1_; }
  const char* GetAchieveStatus() const { return achieveStatus_; }
  uint32_t GetFcol(int index) const;

 private:
  char playerName_[33];
  int32_t scoreI1_;
  // The last byte is for the terminating NUL, which leaves 1024 bytes of text.
  char achieveStatus_[1025];
  uint32_t fcol_[3];
};

}  // namespace Card

namespace CardDetail {

// Three groups of numbered columns plus single scores. An update sends them all except the
// last-play id, which is only read from replies.
class CCardDetail : public AppModel::CAppModel {
 public:
  CCardDetail();
  void Clear() override;
  void SetPcol(int index, uint32_t v);  // 1-3
  void SetPcol1(uint32_t v) { SetPcol(1, v); }
  void SetScoreI1(int32_t v) { scoreI1_ = v; }
  void SetScoreUi(int index, uint32_t v);  // 1-6
  void SetScoreUi1(uint32_t v) { SetScoreUi(1, v); }
  void SetScoreUi2(uint32_t v) { SetScoreUi(2, v); }
  void SetScoreUi3(uint32_t v) { SetScoreUi(3, v); }
  void SetScoreUi4(uint32_t v) { SetScoreUi(4, v); }
  void SetScoreUi5(uint32_t v) { SetScoreUi(5, v); }
  void SetScoreBi1(int64_t v) { scoreBi1_ = v; }
  void SetLastPlayTenpoId(int32_t v) { lastPlayTenpoId_ = v; }
  void SetFcol(int index, uint32_t v);
  uint32_t GetPcol(int index) const;
  int32_t GetScoreI1() const { return scoreI1_; }
  uint32_t GetScoreUi(int index) const;
  int64_t GetScoreBi1() const { return scoreBi1_; }
  int32_t GetLastPlayTenpoId() const { return lastPlayTenpoId_; }
  uint32_t GetFcol(int index) const;

 private:
  // Index 0 holds column 1; the accessors do the shift and the range check.
  uint32_t pcol_[3];
  int32_t scoreI1_;
  uint32_t scoreUi_[6];
  int64_t scoreBi1_;
  int32_t lastPlayTenpoId_;
  uint32_t fcol_[3];
};

}  // namespace CardDetail

namespace CardDetails {

// Owning list of details in reply order. The pointer array is part of the object, so appending
// allocates nothing.
class CCardDetails {
 public:
  static constexpr int kMax = 1000;
  ~CCardDetails();
  // Takes ownership; a full list drops (frees) the detail.
  bool Append(CardDetail::CCardDetail* detail);
  int GetCount() const { return count_; }
  // Null for an index outside 0 to GetCount() - 1. The detail stays the list's and dies with it.
  const CardDetail::CCardDetail* GetAt(int index) const;

 private:
  // Entries 0 to count_ - 1 are non-null, since Append refuses null; the rest are not looked at.
  CardDetail::CCardDetail* items_[kMax] = {};
  int count_ = 0;
};

}  // namespace CardDetails

namespace CardController {

class CCardController : public AppController::CAppController {
 public:
  ~CCardController() override;
  // Request text of 259 (card) and 515 (insert): an empty "data".
  bool MakeRequest(std::string& requestUtf8);
  // 771: keeps `card` (owned) until the controller is destroyed.
  bool MakeUpdateRequest(Card::CCard* card, std::string& requestUtf8);
  // Gives a new card, which the caller must delete, or null on an unreadable reply, a missing card
  // element or lack of memory.
  Card::CCard* ParseCard(const char* replyUtf8);

 private:
  // Last card handed to MakeUpdateRequest; freed by the destructor or when a different card
  // replaces it.
  Card::CCard* card_ = nullptr;
};

}  // namespace CardController

namespace CardDetailController {

class CCardDetailController : public AppController::CAppController {
 public:
  ~CCardDetailController() override;
  bool MakeRequest(std::string& requestUtf8);
  // 772: keeps `detail` (owned).
  bool MakeUpdateRequest(CardDetail::CCardDetail* detail, std::string& requestUtf8);
  // Call before MakeColumnRequest; the values stay for later requests until set again.
  void SetColumns(uint32_t pcol1, uint32_t pcol2, uint32_t pcol3);
  bool MakeColumnRequest(std::string& requestUtf8);
  CardDetail::CCardDetail* ParseCardDetail(const char* replyUtf8);
  CardDetails::CCardDetails* ParseCardDetails(const char* replyUtf8);

 private:
  CardDetail::CCardDetail* ReadDetail(pugi::xml_node node);
  CardDetail::CCardDetail* detail_ = nullptr;
  // Kept apart from detail_, so a column request needs no detail object.
  uint32_t columns_[3] = {0, 0, 0};
};

}  // namespace CardDetailController

namespace SessionController {

// Keeps no record between calls: the player id is passed with each request and the parsed session
// goes to the caller.
class CSessionController : public AppController::CAppController {
 public:
  // 401 and 402: "data" with "player_id".
  bool MakeRequest(int32_t playerId, std::string& requestUtf8);
  // As ParseSession, plus "player_id".
  Session::CSession* ParseSessionReply(const char* replyUtf8);
};

}  // namespace SessionController

// Factories: null when memory runs out.
Card::CCard* NewCard();
CardDetail::CCardDetail* NewCardDetail();
CardDetails::CCardDetails* NewCardDetails();
// The controller belongs to the caller; deleting it also frees its document, its info copy and the
// card kept from an update.
CardController::CCardController* NewCardController(const char* cardId, const RequestInfo::CRequestInfo* info);
CardDetailController::CCardDetailController* NewCardDetailController(const char* cardId,
                                                                     const RequestInfo::CRequestInfo* info);
SessionController::CSessionController* NewSessionController(const char* cardId, const RequestInfo::CRequestInfo* info);

}  // namespace PXD
