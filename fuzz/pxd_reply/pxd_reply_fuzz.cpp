// XML replies of the card and ranking servers and the game-server information
// text: every reader of the data model on the same bytes.
#include <cstdint>
#include <memory>
#include <string>

#include "arcade/net/pxd/card.h"
#include "arcade/net/pxd/csv.h"
#include "arcade/net/pxd/ranking.h"
#include "arcade/net/pxd/session.h"

using namespace PXD;

namespace {

// Feeds one text to the card, session, ranking and game-server parsers in turn, with unique_ptr
// owning the controllers and their results. A null result counts as a rejected input and is
// skipped; other results are mostly read back through their getters, so that bad contents surface
// there. The ranking controllers share one template because only their types differ.
template <typename Controller>
void readRanks(Controller* c, const char* text) {
  std::unique_ptr<Controller> own(c);
  if (!own) return;
  // The decltype operand is never evaluated, so ParseRanks runs once here.
  auto ranks = std::unique_ptr<typename std::remove_pointer<decltype(own->ParseRanks(text))>::type>(own->ParseRanks(text));
  if (!ranks) return;
  // Goes one index past the end on purpose: with 3 records GetAt(3) is asked for too, hence the
  // null check.
  for (int i = 0; i <= ranks->GetCount(); ++i) {
    auto* r = ranks->GetAt(i);
    if (r) (void)r->GetRecordId();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The string supplies the terminator that the raw bytes lack; a zero byte inside the input ends
  // the C string early.
  std::string text(reinterpret_cast<const char*>(data), size);
  const char* t = text.c_str();

  std::unique_ptr<CardController::CCardController> cc(NewCardController(nullptr, nullptr));
  std::unique_ptr<Card::CCard> card(cc->ParseCard(t));
  if (card) (void)std::string(card->GetPlayerName());

  std::unique_ptr<CardDetailController::CCardDetailController> dc(NewCardDetailController(nullptr, nullptr));
  std::unique_ptr<CardDetail::CCardDetail> detail(dc->ParseCardDetail(t));
  std::unique_ptr<CardDetails::CCardDetails> details(dc->ParseCardDetails(t));
  if (details)
    for (int i = 0; i <= details->GetCount(); ++i) (void)details->GetAt(i);

  std::unique_ptr<SessionController::CSessionController> sc(NewSessionController(nullptr, nullptr));
  std::unique_ptr<Session::CSession> s(sc->ParseSessionReply(t));
  if (s) (void)std::string(s->GetSessionId());
  // The second parse finishes before reset frees the first session.
  s.reset(sc->ParseSession(t));

  readRanks(NewPCol1ScoreRankController(nullptr), t);
  readRanks(NewWPCol1ScoreRankController(nullptr), t);
  readRanks(NewMPCol1ScoreRankController(nullptr), t);
  readRanks(NewTPCol1ScoreRankController(nullptr), t);
  readRanks(NewWTPCol1ScoreRankController(nullptr), t);
  readRanks(NewMTPCol1ScoreRankController(nullptr), t);

  std::unique_ptr<GameServerInfo::CGameServerInfo> info(NewGameServerInfo());
  info->SetText(t);
  std::unique_ptr<CsvParams::CCsvParams> params(info->Parse());
  if (params) {
    (void)params->Find("card_id");
    for (int i = 0; i <= params->GetCount(); ++i) (void)params->GetAt(i);
  }
  return 0;
}
