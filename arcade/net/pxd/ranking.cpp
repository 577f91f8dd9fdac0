/*
 * Builds the XML ranking requests and turns reply records into score objects. A request takes one
 * of two routes to the same code: the setters fill the stored offset, row count and filter texts
 * before BuildRankingRequest, or a RequestBy call overwrites that state and then builds at once.
 * MakeRankingData writes the stored values into a "data" element, and BuildRequest turns that into
 * UTF-8 text. On the way back, ReadRecord copies a "record" element into a CScoreRank, whose text
 * setters cut to the field size. The factories at the end hand out controllers that have a
 * document.
 */
#include "arcade/net/pxd/ranking.h"

#include <cstring>

#include "arcade/net/pxd/text.h"

namespace PXD {

namespace ScoreRank {

// Inside a constructor the virtual call resolves to this class's Clear, so a derived record with
// fields of its own would have to clear them itself.
CScoreRank::CScoreRank() { Clear(); }

void CScoreRank::Clear() {
  Model::CModel::Clear();
  recordId_ = rank_ = rank2_ = 0;
  std::memset(playerName_, 0, sizeof playerName_);
  std::memset(pcol_, 0, sizeof pcol_);
  scoreI1_ = 0;
  std::memset(scoreUi_, 0, sizeof scoreUi_);
  scoreBi1_ = 0;
  lastPlayTenpoId_ = 0;
  std::memset(tenpoName_, 0, sizeof tenpoName_);
  prefId_ = 0;
  std::memset(pref_, 0, sizeof pref_);
  areaId_ = 0;
  std::memset(area_, 0, sizeof area_);
}

// The text setters cut to the field size less the terminator: playerName_ has 33 bytes and so
// keeps at most 32, or 16 double-byte characters.
void CScoreRank::SetPlayerName(const char* t) { Text::CopyField(playerName_, sizeof playerName_, t); }
void CScoreRank::SetTenpoName(const char* t) { Text::CopyField(tenpoName_, sizeof tenpoName_, t); }
void CScoreRank::SetPref(const char* t) { Text::CopyField(pref_, sizeof pref_, t); }
void CScoreRank::SetArea(const char* t) { Text::CopyField(area_, sizeof area_, t); }
// Indexes count from 1 as in the element names, so pcol1 lands in pcol_[0]; an index outside 1-3
// is ignored.
void CScoreRank::SetPcol(int i, uint32_t v) {
  if (i >= 1 && i <= 3) pcol_[i - 1] = v;
}
void CScoreRank::SetScoreUi(int i, uint32_t v) {
  if (i >= 1 && i <= 6) scoreUi_[i - 1] = v;
}
// An index out of range reads as 0, which a caller cannot tell from a stored 0.
uint32_t CScoreRank::GetPcol(int i) const { return i >= 1 && i <= 3 ? pcol_[i - 1] : 0; }
uint32_t CScoreRank::GetScoreUi(int i) const { return i >= 1 && i <= 6 ? scoreUi_[i - 1] : 0; }

}  // namespace ScoreRank

namespace ScoreRankController {

namespace {
// Element names indexed by the Filter enum, so both lists must keep the same order; kShopId, for
// example, is sent as "tenpo_id".
const char* const kFilterNames[CScoreRankController::kFilters] = {"pcol1",    "pcol2", "pcol3",   "card_id",
                                                                  "rank",     "tenpo_id", "pref_id", "area_id"};
// Passes the id through a field of kCardIdSize bytes, so a filter holds at most 16 bytes, cut the
// way CopyField cuts. A null id gives an empty text, which leaves the filter unset.
std::string cardIdText(const char* id) {
  char field[Model::CModel::kCardIdSize];
  Text::CopyField(field, sizeof field, id);
  return field;
}
}  // namespace

void CScoreRankController::SetPcol(int index, uint32_t v) {
  // Relies on kPcol1, kPcol2 and kPcol3 being consecutive: index 2 gives kPcol1 + 1, which is
  // kPcol2. A value of 0 is stored as "0" and is therefore still sent.
  if (index >= 1 && index <= 3) filters_[kPcol1 + index - 1] = std::to_string(v);
}

void CScoreRankController::SetCardIdFilter(const char* cardId) { filters_[kCardId] = cardIdText(cardId); }

pugi::xml_node CScoreRankController::MakeRankingData(int32_t offset, int32_t rows,
                                                     const std::string (&filters)[kFilters]) {
  pugi::xml_node data = MakeDataElement();
  // A null node tells the caller that no element could be made; nothing has been appended by then.
  if (!data) return data;
  xml_->AppendTextChild(data, "offset", Text::FromInt32(offset).c_str());
  xml_->AppendTextChild(data, "row_count", Text::FromInt32(rows).c_str());
  // Filters follow in enum order, whatever order they were set in. With offset 0, 10 rows, rank 5
  // and pcol1 7, the children are offset, row_count, pcol1, rank.
  for (int i = 0; i < kFilters; ++i)
    if (!filters[i].empty()) xml_->AppendTextChild(data, kFilterNames[i], filters[i].c_str());
  return data;
}

pugi::xml_node CScoreRankController::MakeRankingData() { return MakeRankingData(offset_, rowCount_, filters_); }

bool CScoreRankController::BuildRankingRequest(std::string& requestUtf8) {
  pugi::xml_node data = MakeRankingData();
  // This has to stop here because BuildRequest accepts a null node and would build a request
  // without the ranking data. The output is emptied so that no earlier request text stays in it.
  if (!data) {
    requestUtf8.clear();
    return false;
  }
  return BuildRequest(data, requestUtf8);
}

// Common path of the RequestBy calls. A negative filter means that no filter besides the columns
// is wanted, and value is then ignored. The new state stays in the controller, so a later
// BuildRankingRequest repeats this request.
bool CScoreRankController::Request(int32_t offset, int32_t rows, int filter, const std::string& value, int columns,
                                   uint32_t c1, uint32_t c2, uint32_t c3, std::string& out) {
  offset_ = offset;
  rowCount_ = rows;
  // Clearing first keeps filters from an earlier request or setter out of this one.
  for (std::string& f : filters_) f.clear();
  if (filter >= 0) filters_[filter] = value;
  const uint32_t c[3] = {c1, c2, c3};
  // Columns are filled from the first on: with columns 2, c1 and c2 become pcol1 and pcol2, and c3
  // is not sent. columns must not exceed 3, the size of c.
  for (int i = 0; i < columns; ++i) filters_[kPcol1 + i] = std::to_string(c[i]);
  return BuildRankingRequest(out);
}

bool CScoreRankController::RequestByPcol(int32_t o, int32_t r, uint32_t c1, uint32_t c2, uint32_t c3,
                                         std::string& out) {
  // Filter -1 selects by columns alone.
  return Request(o, r, -1, "", 3, c1, c2, c3, out);
}
bool CScoreRankController::RequestByPcol(int32_t o, int32_t r, uint32_t c1, uint32_t c2, std::string& out) {
  return Request(o, r, -1, "", 2, c1, c2, 0, out);
}
bool CScoreRankController::RequestByPcol(int32_t o, int32_t r, uint32_t c1, std::string& out) {
  return Request(o, r, -1, "", 1, c1, 0, 0, out);
}
bool CScoreRankController::RequestByPcol(int32_t o, int32_t r, std::string& out) {
  return Request(o, r, -1, "", 0, 0, 0, 0, out);
}

// Defines the four overloads of one filter, for three, two, one and no columns. TEXT is pasted
// into the bodies and so may use the parameter v. The signatures must match those declared by the
// macro of the same name in the header.
#define PXD_RANKING_REQUESTS(NAME, TYPE, FILTER, TEXT)                                                      \
  bool CScoreRankController::RequestBy##NAME(int32_t o, int32_t r, TYPE v, uint32_t c1, uint32_t c2,        \
                                             uint32_t c3, std::string& out) {                               \
    return Request(o, r, FILTER, TEXT, 3, c1, c2, c3, out);                                                 \
  }                                                                                                         \
  bool CScoreRankController::RequestBy##NAME(int32_t o, int32_t r, TYPE v, uint32_t c1, uint32_t c2,        \
                                             std::string& out) {                                            \
    return Request(o, r, FILTER, TEXT, 2, c1, c2, 0, out);                                                  \
  }                                                                                                         \
  bool CScoreRankController::RequestBy##NAME(int32_t o, int32_t r, TYPE v, uint32_t c1, std::string& out) { \
    return Request(o, r, FILTER, TEXT, 1, c1, 0, 0, out);                                                   \
  }                                                                                                         \
  bool CScoreRankController::RequestBy##NAME(int32_t o, int32_t r, TYPE v, std::string& out) {              \
    return Request(o, r, FILTER, TEXT, 0, 0, 0, 0, out);                                                    \
  }
PXD_RANKING_REQUESTS(CardId, const char*, kCardId, cardIdText(v))
PXD_RANKING_REQUESTS(Rank, int32_t, kRank, std::to_string(v))
PXD_RANKING_REQUESTS(ShopId, int32_t, kShopId, std::to_string(v))
PXD_RANKING_REQUESTS(PrefId, int32_t, kPrefId, std::to_string(v))
PXD_RANKING_REQUESTS(AreaId, int32_t, kAreaId, std::to_string(v))
#undef PXD_RANKING_REQUESTS

void CScoreRankController::ReadRecord(pugi::xml_node n, ScoreRank::CScoreRank* r) {
  std::string id;
  // The id is an attribute, unlike the other values, which are child elements. When it is missing
  // or empty the record id keeps its earlier value, 0 in a fresh record.
  if (xml_->Attribute(n, "id", id)) r->SetRecordId(Text::ToInt32(id.c_str()));
  // Child gives an empty text for an absent element, which converts to 0, so a partial record is
  // still accepted with zeros and empty texts in the gaps.
  r->SetRank(Text::ToInt32(Child(n, "rank").c_str()));
  r->SetRank2(Text::ToInt32(Child(n, "rank2").c_str()));
  r->SetCardId(Child(n, "card_id").c_str());
  r->SetPlayerName(Child(n, "player_name").c_str());
  // The loop index serves both as element suffix and as 1-based setter index.
  for (int i = 1; i <= 3; ++i) r->SetPcol(i, Text::ToUInt32(Child(n, ("pcol" + std::to_string(i)).c_str()).c_str()));
  r->SetScoreI1(Text::ToInt32(Child(n, "score_i1").c_str()));
  for (int i = 1; i <= 6; ++i)
    r->SetScoreUi(i, Text::ToUInt32(Child(n, ("score_ui" + std::to_string(i)).c_str()).c_str()));
  r->SetScoreBi1(Text::ToInt64(Child(n, "score_bi1").c_str()));
  r->SetLastPlayTenpoId(Text::ToInt32(Child(n, "last_play_tenpo_id").c_str()));
  r->SetTenpoName(Child(n, "tenpo_name").c_str());
  r->SetPrefId(Text::ToInt32(Child(n, "pref_id").c_str()));
  r->SetPref(Child(n, "pref").c_str());
  r->SetAreaId(Text::ToInt32(Child(n, "area_id").c_str()));
  r->SetArea(Child(n, "area").c_str());
}

}  // namespace ScoreRankController

// Makes a controller that the caller must delete. Null is returned both when memory runs out and
// when the controller has no document; the ranking code uses that document without checking it.
// The info record is copied by SetInfo, so the caller keeps its own.
#define PXD_RANKING_FACTORY(NAME)                                                                        \
  NAME##ScoreRankController::C##NAME##ScoreRankController* New##NAME##ScoreRankController(               \
      const RequestInfo::CRequestInfo* info) {                                                           \
    auto* c = new (std::nothrow) NAME##ScoreRankController::C##NAME##ScoreRankController;               \
    if (c && !c->GetDocument()) {                                                                        \
      delete c;                                                                                          \
      return nullptr;                                                                                    \
    }                                                                                                    \
    if (c) c->SetInfo(info);                                                                             \
    return c;                                                                                            \
  }
PXD_RANKING_FACTORY(PCol1)
PXD_RANKING_FACTORY(WPCol1)
PXD_RANKING_FACTORY(MPCol1)
PXD_RANKING_FACTORY(TPCol1)
PXD_RANKING_FACTORY(WTPCol1)
PXD_RANKING_FACTORY(MTPCol1)
#undef PXD_RANKING_FACTORY

}  // namespace PXD
