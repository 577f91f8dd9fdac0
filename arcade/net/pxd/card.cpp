/*
 * Holds the session, card and card-detail records and turns them into request texts and back. A
 * factory gives a controller its card id and request info; the controller then fills a "data"
 * element and hands it to BuildRequest, or loads a reply with LoadReply and copies its children
 * into a new record that the caller owns. A record passed to an update request goes the other way:
 * the controller keeps and frees it. Numbered columns are 1-based in names and accessors, 0-based
 * in the arrays.
 */
#include "arcade/net/pxd/card.h"

#include <cstring>
#include <new>

#include "arcade/net/pxd/text.h"

namespace PXD {

namespace Session {

// Inside a constructor the virtual call reaches this class's own Clear, even when a derived object
// is being built.
CSession::CSession() { Clear(); }

void CSession::Clear() {
  Model::CModel::Clear();
  std::memset(macAddr_, 0, sizeof macAddr_);
  std::memset(sessionId_, 0, sizeof sessionId_);
  expires_ = 0;
  playerId_ = 0;
}

void CSession::SetMacAddr(const char* text) { Text::CopyField(macAddr_, sizeof macAddr_, text); }
void CSession::SetSessionId(const char* text) { Text::CopyField(sessionId_, sizeof sessionId_, text); }

// Needs three non-empty texts and a non-zero expiry. The expiry is not compared with a clock, and
// a player id of 0 does not make the session invalid.
bool CSession::IsValid() const { return *cardId_ && *macAddr_ && *sessionId_ && expires_ != 0; }

}  // namespace Session

Session::CSession* NewSession() { return new (std::nothrow) Session::CSession; }

namespace Card {

CCard::CCard() { Clear(); }

// Resets the inherited card id first, then the fields of this class. A field added to the class
// needs a line here, because the constructor initialises nothing else.
void CCard::Clear() {
  Model::CModel::Clear();
  std::memset(playerName_, 0, sizeof playerName_);
  std::memset(achieveStatus_, 0, sizeof achieveStatus_);
  scoreI1_ = 0;
  fcol_[0] = fcol_[1] = fcol_[2] = 0;
}

void CCard::SetPlayerName(const char* name) { Text::CopyField(playerName_, sizeof playerName_, name); }
void CCard::SetAchieveStatus(const char* text) { Text::CopyField(achieveStatus_, sizeof achieveStatus_, text); }
// Index 3 lands in fcol_[2]; an index outside 1 to 3 is ignored. The getter answers 0 for such an
// index, which looks the same as a stored 0.
void CCard::SetFcol(int index, uint32_t v) {
  if (index >= 1 && index <= 3) fcol_[index - 1] = v;
}
uint32_t CCard::GetFcol(int index) const { return index >= 1 && index <= 3 ? fcol_[index - 1] : 0; }

}  // namespace Card

namespace CardDetail {

CCardDetail::CCardDetail() { Clear(); }

void CCardDetail::Clear() {
  Model::CModel::Clear();
  std::memset(pcol_, 0, sizeof pcol_);
  std::memset(scoreUi_, 0, sizeof scoreUi_);
  std::memset(fcol_, 0, sizeof fcol_);
  scoreI1_ = 0;
  scoreBi1_ = 0;
  lastPlayTenpoId_ = 0;
}

void CCardDetail::SetPcol(int index, uint32_t v) {
  if (index >= 1 && index <= 3) pcol_[index - 1] = v;
}
void CCardDetail::SetScoreUi(int index, uint32_t v) {
  if (index >= 1 && index <= 6) scoreUi_[index - 1] = v;
}
void CCardDetail::SetFcol(int index, uint32_t v) {
  if (index >= 1 && index <= 3) fcol_[index - 1] = v;
}
uint32_t CCardDetail::GetPcol(int index) const { return index >= 1 && index <= 3 ? pcol_[index - 1] : 0; }
uint32_t CCardDetail::GetScoreUi(int index) const { return index >= 1 && index <= 6 ? scoreUi_[index - 1] : 0; }
uint32_t CCardDetail::GetFcol(int index) const { return index >= 1 && index <= 3 ? fcol_[index - 1] : 0; }

}  // namespace CardDetail

namespace CardDetails {

CCardDetails::~CCardDetails() {
  for (int i = 0; i < count_; ++i) delete items_[i];
}

// False has two meanings: a null detail changes nothing, while a detail offered to a full list has
// already been deleted, so its pointer must not be used again.
bool CCardDetails::Append(CardDetail::CCardDetail* detail) {
  if (!detail) return false;
  if (count_ >= kMax) {
    delete detail;
    return false;
  }
  items_[count_++] = detail;
  return true;
}

const CardDetail::CCardDetail* CCardDetails::GetAt(int index) const {
  return index >= 0 && index < count_ ? items_[index] : nullptr;
}

}  // namespace CardDetails

namespace {

std::string indexed(const char* base, int i) { return base + std::to_string(i); }

}  // namespace

namespace CardController {

CCardController::~CCardController() { delete card_; }

bool CCardController::MakeRequest(std::string& requestUtf8) {
  pugi::xml_node data = MakeDataElement();
  if (!data) return false;
  return BuildRequest(data, requestUtf8);
}

// Takes the card over before the building steps that can fail, so the caller must not free it even
// when false comes back; only a null card leaves ownership as it was. The card's own id is not
// written: the "card_id" sent is the one in the request info.
bool CCardController::MakeUpdateRequest(Card::CCard* card, std::string& requestUtf8) {
  requestUtf8.clear();
  if (!card) return false;
  // The same card may be passed again, for instance after a score change; without this test it
  // would be deleted and then read.
  if (card != card_) {
    delete card_;
    card_ = card;
  }
  pugi::xml_node data = MakeDataElement();
  if (!data) return false;
  xml_->AppendTextChild(data, "player_name", card->GetPlayerName());
  xml_->AppendTextChild(data, "score_i1", Text::FromInt32(card->GetScoreI1()).c_str());
  xml_->AppendTextChild(data, "achieve_status", card->GetAchieveStatus());
  for (int i = 1; i <= 3; ++i)
    xml_->AppendTextChild(data, indexed("fcol", i).c_str(), Text::FromUInt32(card->GetFcol(i)).c_str());
  return BuildRequest(data, requestUtf8);
}

Card::CCard* CCardController::ParseCard(const char* replyUtf8) {
  pugi::xml_node n = LoadReply(replyUtf8, "/root/card");
  if (!n) return nullptr;
  Card::CCard* c = NewCard();
  if (!c) return nullptr;
  c->SetCardId(Child(n, "card_id").c_str());
  c->SetPlayerName(Child(n, "player_name").c_str());
  c->SetScoreI1(Text::ToInt32(Child(n, "score_i1").c_str()));
  c->SetAchieveStatus(Child(n, "achieve_status").c_str());
  for (int i = 1; i <= 3; ++i) c->SetFcol(i, Text::ToUInt32(Child(n, indexed("fcol", i).c_str()).c_str()));
  return c;
}

}  // namespace CardController

namespace CardDetailController {

CCardDetailController::~CCardDetailController() { delete detail_; }

bool CCardDetailController::MakeRequest(std::string& requestUtf8) {
  pugi::xml_node data = MakeDataElement();
  if (!data) return false;
  return BuildRequest(data, requestUtf8);
}

// Ownership works as in the card update: a detail kept from an earlier call is deleted when a
// different one arrives, and the new one is kept even if building fails.
bool CCardDetailController::MakeUpdateRequest(CardDetail::CCardDetail* d, std::string& requestUtf8) {
  requestUtf8.clear();
  if (!d) return false;
  if (d != detail_) {
    delete detail_;
    detail_ = d;
  }
  pugi::xml_node data = MakeDataElement();
  if (!data) return false;
  for (int i = 1; i <= 3; ++i)
    xml_->AppendTextChild(data, indexed("pcol", i).c_str(), Text::FromUInt32(d->GetPcol(i)).c_str());
  xml_->AppendTextChild(data, "score_i1", Text::FromInt32(d->GetScoreI1()).c_str());
  for (int i = 1; i <= 6; ++i)
    xml_->AppendTextChild(data, indexed("score_ui", i).c_str(), Text::FromUInt32(d->GetScoreUi(i)).c_str());
  xml_->AppendTextChild(data, "score_bi1", Text::FromInt64(d->GetScoreBi1()).c_str());
  for (int i = 1; i <= 3; ++i)
    xml_->AppendTextChild(data, indexed("fcol", i).c_str(), Text::FromUInt32(d->GetFcol(i)).c_str());
  return BuildRequest(data, requestUtf8);
}

// Only stores the values; MakeColumnRequest writes them, and sends zeros if this was never called.
void CCardDetailController::SetColumns(uint32_t pcol1, uint32_t pcol2, uint32_t pcol3) {
  columns_[0] = pcol1;
  columns_[1] = pcol2;
  columns_[2] = pcol3;
}

bool CCardDetailController::MakeColumnRequest(std::string& requestUtf8) {
  pugi::xml_node data = MakeDataElement();
  if (!data) return false;
  for (int i = 1; i <= 3; ++i)
    xml_->AppendTextChild(data, indexed("pcol", i).c_str(), Text::FromUInt32(columns_[i - 1]).c_str());
  return BuildRequest(data, requestUtf8);
}

// Shared by both parsers: the node is either the card_detail element itself or one "record" inside
// it, read by the same child names. The values are copied, so the detail outlives the loaded
// document.
CardDetail::CCardDetail* CCardDetailController::ReadDetail(pugi::xml_node n) {
  CardDetail::CCardDetail* d = NewCardDetail();
  if (!d) return nullptr;
  d->SetCardId(Child(n, "card_id").c_str());
  for (int i = 1; i <= 3; ++i) d->SetPcol(i, Text::ToUInt32(Child(n, indexed("pcol", i).c_str()).c_str()));
  d->SetScoreI1(Text::ToInt32(Child(n, "score_i1").c_str()));
  for (int i = 1; i <= 6; ++i) d->SetScoreUi(i, Text::ToUInt32(Child(n, indexed("score_ui", i).c_str()).c_str()));
  d->SetScoreBi1(Text::ToInt64(Child(n, "score_bi1").c_str()));
  d->SetLastPlayTenpoId(Text::ToInt32(Child(n, "last_play_tenpo_id").c_str()));
  for (int i = 1; i <= 3; ++i) d->SetFcol(i, Text::ToUInt32(Child(n, indexed("fcol", i).c_str()).c_str()));
  return d;
}

CardDetail::CCardDetail* CCardDetailController::ParseCardDetail(const char* replyUtf8) {
  pugi::xml_node n = LoadReply(replyUtf8, "/root/card_detail");
  return n ? ReadDetail(n) : nullptr;
}

// Null means the reply could not be read or memory ran out; a card_detail without records gives a
// list with count 0.
CardDetails::CCardDetails* CCardDetailController::ParseCardDetails(const char* replyUtf8) {
  pugi::xml_node n = LoadReply(replyUtf8, "/root/card_detail");
  if (!n) return nullptr;
  CardDetails::CCardDetails* list = NewCardDetails();
  if (!list) return nullptr;
  // ReadDetail returns null when memory runs out and Append skips null, so the list can be shorter
  // than the reply. Past 1000 records Append frees the extra ones.
  for (pugi::xml_node r : xml_->Elements(n, "record")) list->Append(ReadDetail(r));
  return list;
}

}  // namespace CardDetailController

namespace SessionController {

bool CSessionController::MakeRequest(int32_t playerId, std::string& requestUtf8) {
  pugi::xml_node data = MakeDataElement();
  if (!data) return false;
  xml_->AppendTextChild(data, "player_id", Text::FromInt32(playerId).c_str());
  return BuildRequest(data, requestUtf8);
}

Session::CSession* CSessionController::ParseSessionReply(const char* replyUtf8) {
  Session::CSession* s = ParseSession(replyUtf8);
  // ParseSession has already loaded the reply into the document, so a second Select finds the same
  // element without parsing the text again.
  if (s && xml_) {
    pugi::xml_node n = xml_->Select("/root/session");
    s->SetPlayerId(Text::ToInt32(Child(n, "player_id").c_str()));
  }
  return s;
}

}  // namespace SessionController

Card::CCard* NewCard() { return new (std::nothrow) Card::CCard; }
CardDetail::CCardDetail* NewCardDetail() { return new (std::nothrow) CardDetail::CCardDetail; }
CardDetails::CCardDetails* NewCardDetails() { return new (std::nothrow) CardDetails::CCardDetails; }

// Gives the caller either a controller with a working document or null, deleting one whose
// document could not be made, since its builders and parsers would all fail. A null card id keeps
// the constructor's default. The info is copied, so the caller's object may go away afterwards.
template <typename T>
static T* makeController(const char* cardId, const RequestInfo::CRequestInfo* info) {
  T* c = new (std::nothrow) T;
  if (!c) return nullptr;
  if (!c->GetDocument()) {
    delete c;
    return nullptr;
  }
  if (cardId) c->SetCardId(cardId);
  c->SetInfo(info);
  return c;
}

CardController::CCardController* NewCardController(const char* cardId, const RequestInfo::CRequestInfo* info) {
  return makeController<CardController::CCardController>(cardId, info);
}
CardDetailController::CCardDetailController* NewCardDetailController(const char* cardId,
                                                                     const RequestInfo::CRequestInfo* info) {
  return makeController<CardDetailController::CCardDetailController>(cardId, info);
}
SessionController::CSessionController* NewSessionController(const char* cardId, const RequestInfo::CRequestInfo* info) {
  return makeController<SessionController::CSessionController>(cardId, info);
}

}  // namespace PXD
