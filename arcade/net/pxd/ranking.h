// Online ranking records, their collections and the six ranking controllers.
#pragma once
#include <cstdint>
#include <new>
#include <string>

#include "arcade/net/pxd/model.h"

namespace PXD {

namespace ScoreRank {

// One ranking row. Texts are held in fixed fields and numbers as plain members, so a record stays
// usable after the reply document it was read from is gone. Setters with an index count from 1 and
// ignore an index out of range; the matching getters return 0 for it.
class CScoreRank : public AppModel::CAppModel {
 public:
  CScoreRank();
  void Clear() override;
  void SetRecordId(int32_t v) { recordId_ = v; }
  void SetRank(int32_t v) { rank_ = v; }
  void SetRank2(int32_t v) { rank2_ = v; }
  void SetPlayerName(const char* text);
  void SetPcol(int index, uint32_t v);  // 1-3
  void SetScoreI1(int32_t v) { scoreI1_ = v; }
  void SetScoreUi(int index, uint32_t v);  // 1-6
  void SetScoreBi1(int64_t v) { scoreBi1_ = v; }
  void SetLastPlayTenpoId(int32_t v) { lastPlayTenpoId_ = v; }
  void SetTenpoName(const char* text);
  void SetPrefId(int32_t v) { prefId_ = v; }
  void SetPref(const char* text);
  void SetAreaId(int32_t v) { areaId_ = v; }
  void SetArea(const char* text);

  int32_t GetRecordId() const { return recordId_; }
  int32_t GetRank() const { return rank_; }
  int32_t GetRank2() const { return rank2_; }
  // Points into the record: the text changes with the next SetPlayerName or Clear and ends with
  // the record. The other text getters below work the same way.
  const char* GetPlayerName() const { return playerName_; }
  uint32_t GetPcol(int index) const;
  int32_t GetScoreI1() const { return scoreI1_; }
  uint32_t GetScoreUi(int index) const;
  int64_t GetScoreBi1() const { return scoreBi1_; }
  int32_t GetLastPlayTenpoId() const { return lastPlayTenpoId_; }
  const char* GetTenpoName() const { return tenpoName_; }
  int32_t GetPrefId() const { return prefId_; }
  const char* GetPref() const { return pref_; }
  int32_t GetAreaId() const { return areaId_; }
  const char* GetArea() const { return area_; }

 private:
  // rank_ and rank2_ come from separate elements, "rank" and "rank2"; neither is derived from the
  // other.
  int32_t recordId_, rank_, rank2_;
  // Text sizes include the terminator, so 33 bytes hold up to 32 bytes of Shift-JIS text.
  char playerName_[33];
  // Zero-based storage behind the 1-based SetPcol and GetPcol.
  uint32_t pcol_[3];
  int32_t scoreI1_;
  uint32_t scoreUi_[6];
  // Needs 64 bits, as ReadRecord fills it through ToInt64.
  int64_t scoreBi1_;
  int32_t lastPlayTenpoId_;
  char tenpoName_[31];
  int32_t prefId_;
  char pref_[33];
  int32_t areaId_;
  char area_[33];
};

// Up to 100 owned records; a full collection drops the new one.
template <typename Record>
class TScoreRanks {
 public:
  static constexpr int kMax = 100;
  TScoreRanks() = default;
  // Copying is disabled because two collections holding the same pointers would both delete the
  // records.
  TScoreRanks(const TScoreRanks&) = delete;
  TScoreRanks& operator=(const TScoreRanks&) = delete;
  ~TScoreRanks() {
    for (int i = 0; i < count_; ++i) delete items_[i];
  }
  // Takes ownership whatever the result: a record refused by a full collection is deleted here, so
  // the caller must not touch or delete it after the call. Records must come from new.
  bool Append(Record* r) {
    if (!r) return false;
    // With 100 records held, count_ is 100 and the next slot would lie past the end of items_.
    if (count_ >= kMax) {
      delete r;
      return false;
    }
    items_[count_++] = r;
    return true;
  }
  int GetCount() const { return count_; }
  // The record stays owned by the collection and is valid until that is destroyed. A negative
  // index, or one at or past the count, gives null.
  const Record* GetAt(int index) const {
    return index >= 0 && index < count_ && index < kMax ? items_[index] : nullptr;
  }

 private:
  // The first count_ slots hold records in the order they were appended; the rest are null.
  Record* items_[kMax] = {};
  int count_ = 0;
};

}  // namespace ScoreRank

// Defines an empty record class and its collection class for one kind of ranking. PCol1 gives
// PCol1ScoreRank::CPCol1ScoreRank and PCol1ScoreRanks::CPCol1ScoreRanks. They add no behaviour,
// but as separate types they let the compiler reject a record of one kind in the collection of
// another.
#define PXD_RANKING_KIND(NS, NAME)                                  \
  namespace NS##ScoreRank {                                          \
  class C##NAME##ScoreRank : public ScoreRank::CScoreRank {};       \
  }                                                                  \
  namespace NS##ScoreRanks {                                         \
  class C##NAME##ScoreRanks                                          \
      : public ScoreRank::TScoreRanks<NS##ScoreRank::C##NAME##ScoreRank> {}; \
  }
PXD_RANKING_KIND(PCol1, PCol1)
PXD_RANKING_KIND(WPCol1, WPCol1)
PXD_RANKING_KIND(MPCol1, MPCol1)
PXD_RANKING_KIND(TPCol1, TPCol1)
PXD_RANKING_KIND(WTPCol1, WTPCol1)
PXD_RANKING_KIND(MTPCol1, MTPCol1)
#undef PXD_RANKING_KIND

namespace ScoreRankController {

// Holds the paging values and filters of a ranking request and builds its text. State set through
// the setters stays until it is overwritten, so successive setters combine their filters, while a
// RequestBy call starts again from empty filters.
class CScoreRankController : public AppController::CAppController {
 public:
  // Index into filters_ and into the element names in ranking.cpp. The three columns must stay
  // first and consecutive because code computes kPcol1 + i, and kFilters must stay last as it is
  // the array size.
  enum Filter { kPcol1, kPcol2, kPcol3, kCardId, kRank, kShopId, kPrefId, kAreaId, kFilters };

  // "data" with "offset", "row_count" and the filters that are set.
  virtual pugi::xml_node MakeRankingData();
  virtual void SetOffset(int32_t v) { offset_ = v; }
  virtual void SetRowCount(int32_t v) { rowCount_ = v; }
  virtual int32_t GetOffset() const { return offset_; }
  virtual int32_t GetRowCount() const { return rowCount_; }
  // An index outside 1-3 is ignored and leaves the filters unchanged.
  virtual void SetPcol(int index, uint32_t v);
  // Sets the filter sent with the ranking data; it does not change the controller's own card id,
  // which SetCardId handles. Null removes the filter.
  virtual void SetCardIdFilter(const char* cardId);
  // The number is kept as text, so 0 is stored as "0" and sent like other values.
  virtual void SetRank(int32_t v) { filters_[kRank] = std::to_string(v); }
  virtual void SetShopId(int32_t v) { filters_[kShopId] = std::to_string(v); }
  virtual void SetPrefId(int32_t v) { filters_[kPrefId] = std::to_string(v); }
  virtual void SetAreaId(int32_t v) { filters_[kAreaId] = std::to_string(v); }

  // Each request stores offset and row count, sets its filter and the given
  // columns, clears the rest and builds the request text.
  bool RequestByPcol(int32_t offset, int32_t rows, uint32_t c1, uint32_t c2, uint32_t c3, std::string& out);
  // The shorter overloads leave the later columns out of the request instead of sending them as 0.
  bool RequestByPcol(int32_t offset, int32_t rows, uint32_t c1, uint32_t c2, std::string& out);
  bool RequestByPcol(int32_t offset, int32_t rows, uint32_t c1, std::string& out);
  bool RequestByPcol(int32_t offset, int32_t rows, std::string& out);
// Declares the four overloads of one filter. Their bodies come from the macro of the same name in
// ranking.cpp, so a filter added here needs an entry there too.
#define PXD_RANKING_REQUESTS(NAME, TYPE)                                                                  \
  bool RequestBy##NAME(int32_t offset, int32_t rows, TYPE v, uint32_t c1, uint32_t c2, uint32_t c3,       \
                       std::string& out);                                                                 \
  bool RequestBy##NAME(int32_t offset, int32_t rows, TYPE v, uint32_t c1, uint32_t c2, std::string& out); \
  bool RequestBy##NAME(int32_t offset, int32_t rows, TYPE v, uint32_t c1, std::string& out);              \
  bool RequestBy##NAME(int32_t offset, int32_t rows, TYPE v, std::string& out);
  PXD_RANKING_REQUESTS(CardId, const char*)
  PXD_RANKING_REQUESTS(Rank, int32_t)
  PXD_RANKING_REQUESTS(ShopId, int32_t)
  PXD_RANKING_REQUESTS(PrefId, int32_t)
  PXD_RANKING_REQUESTS(AreaId, int32_t)
#undef PXD_RANKING_REQUESTS

  // "data" from given values (empty texts are left out).
  virtual pugi::xml_node MakeRankingData(int32_t offset, int32_t rows, const std::string (&filters)[kFilters]);
  // Builds from the stored state and may be called repeatedly; on success the text is UTF-8. False
  // is returned with an empty text when the data element cannot be made.
  virtual bool BuildRankingRequest(std::string& requestUtf8);

 protected:
  // filter is a Filter value or negative for none; columns, 0 to 3, tells how many of c1 to c3 are
  // used.
  bool Request(int32_t offset, int32_t rows, int filter, const std::string& value, int columns, uint32_t c1,
               uint32_t c2, uint32_t c3, std::string& out);
  // Fills a record from a "record" element.
  void ReadRecord(pugi::xml_node n, ScoreRank::CScoreRank* r);

  int32_t offset_ = 0;
  int32_t rowCount_ = 0;
  // An empty text marks a filter that is not set and is left out of the request.
  std::string filters_[kFilters];
};

// A controller whose replies give collections of `Ranks` read from `xpath`.
template <typename Record, typename Ranks>
class TScoreRankController : public CScoreRankController {
 public:
  // The pointer is kept without copying the text, so the path must outlive the controller; the
  // controllers below pass string literals.
  explicit TScoreRankController(const char* xpath) : xpath_(xpath) {}
  // Null when the text does not load or the node is missing.
  Ranks* ParseRanks(const char* replyUtf8) {
    pugi::xml_node n = LoadReply(replyUtf8, xpath_);
    if (!n) return nullptr;
    // The caller owns the returned list and, through it, the records. A node without records gives
    // an empty list, not null.
    Ranks* list = new (std::nothrow) Ranks;
    if (!list) return nullptr;
    // Elements searches all descendants, so a "record" need not be a direct child of the node.
    for (pugi::xml_node rec : xml_->Elements(n, "record")) {
      // Stops before allocating, since a full list would only delete the extra record.
      if (list->GetCount() >= Ranks::kMax) break;
      Record* r = new (std::nothrow) Record;
      // When memory runs out the records read so far are still returned, so a short list does not
      // prove a short reply.
      if (!r) break;
      ReadRecord(rec, r);
      list->Append(r);
    }
    return list;
  }

 private:
  const char* xpath_;
};

}  // namespace ScoreRankController

// Defines the controller of one ranking kind, tying its record and collection types to the reply
// path, and declares its factory. Kinds listed here must also be listed for PXD_RANKING_KIND above
// and for the factory macro in ranking.cpp.
#define PXD_RANKING_CONTROLLER(NAME, XPATH)                                                                   \
  namespace NAME##ScoreRankController {                                                                       \
  class C##NAME##ScoreRankController                                                                          \
      : public ScoreRankController::TScoreRankController<NAME##ScoreRank::C##NAME##ScoreRank,               \
                                                         NAME##ScoreRanks::C##NAME##ScoreRanks> {            \
   public:                                                                                                    \
    C##NAME##ScoreRankController() : TScoreRankController(XPATH) {}                                          \
  };                                                                                                          \
  }                                                                                                           \
  NAME##ScoreRankController::C##NAME##ScoreRankController* New##NAME##ScoreRankController(                    \
      const RequestInfo::CRequestInfo* info);
// The path names the parent node of the records, not the records themselves.
PXD_RANKING_CONTROLLER(PCol1, "/root/pcol1_score_rank")
PXD_RANKING_CONTROLLER(WPCol1, "/root/w_pcol1_score_rank")
PXD_RANKING_CONTROLLER(MPCol1, "/root/m_pcol1_score_rank")
PXD_RANKING_CONTROLLER(TPCol1, "/root/t_pcol1_score_rank")
PXD_RANKING_CONTROLLER(WTPCol1, "/root/w_t_pcol1_score_rank")
PXD_RANKING_CONTROLLER(MTPCol1, "/root/m_t_pcol1_score_rank")
#undef PXD_RANKING_CONTROLLER

}  // namespace PXD
