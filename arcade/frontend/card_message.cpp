/*
 * Carries one card request at a time from the game to the network service and turns the answer
 * into a single result code. A static Post function stores the parameters, and the private Post
 * marks the message as waiting and queues it with the manager. Send then builds the request text
 * for the stored kind, and OnReply reads the reply, fills the text, reply and ranks under
 * dataLock_ and stores the result. The result is the signal between threads, so it is stored after
 * the data it announces.
 */
#include "arcade/frontend/card_message.h"

#include <memory>
#include <new>

#include "arcade/net/orbsys.h"
#include "arcade/net/orbsys_message_manager.h"
#include "arcade/net/pxd/card.h"
#include "arcade/net/pxd/session.h"

std::shared_ptr<OrbsysCardMessage> OrbsysCardMessage::Create() {
  // A failed allocation gives an empty pointer instead of an exception; the Post functions below
  // ignore an empty pointer.
  return std::shared_ptr<OrbsysCardMessage>(new (std::nothrow) OrbsysCardMessage);
}

void OrbsysCardMessage::Post(const std::shared_ptr<OrbsysCardMessage>& self, int k, int request,
                             const char* cardId) {
  cardId_ = cardId ? cardId : "";
  kind = k;
  request_ = request;
  sent = 0;
  // The fields and the waiting mark must be in place before AddMessage. Set afterwards, the mark
  // could overwrite the result of a message that had already been handled.
  SetResult(kWaiting);
  OrbsysMessageManager* m = OrbsysMessageManager::GetInstance();
  if (m) {
    m->AddMessage(self);
  } else {
    // With no manager nothing would ever answer, so the result leaves waiting at once and a caller
    // polling it does not hang.
    SetResult(kNetworkError);
  }
}

void OrbsysCardMessage::PostCard(const OrbsysCardMessagePtr& m, const char* cardId, int handle) {
  if (!m) return;
  m->handle_ = handle;
  m->Post(m, 7, 259, cardId);
}

void OrbsysCardMessage::PostCardDetail(const OrbsysCardMessagePtr& m, const char* cardId, int handle) {
  if (!m) return;
  m->handle_ = handle;
  m->Post(m, 7, 261, cardId);
}

// The request number is what tells start (401) from end (402). Both use kind 7, and Send passes
// the value to the session controller.
void OrbsysCardMessage::PostSessionStart(const OrbsysCardMessagePtr& m, const char* cardId, int value) {
  if (!m) return;
  m->sessionValue_ = value;
  m->Post(m, 7, 401, cardId);
}

void OrbsysCardMessage::PostUnlock(const OrbsysCardMessagePtr& m, const char* cardId, int value) {
  if (!m) return;
  m->sessionValue_ = value;
  m->Post(m, 7, 402, cardId);
}

void OrbsysCardMessage::PostInsert(const OrbsysCardMessagePtr& m, const char* cardId, int handle) {
  if (!m) return;
  m->handle_ = handle;
  m->Post(m, 8, 515, cardId);
}

void OrbsysCardMessage::PostUpdate(const OrbsysCardMessagePtr& m, const char* cardId, const char* name) {
  if (!m) return;
  {
    // The name travels in text_, which Send reads back through GetText. That takes the same
    // non-recursive lock, so the lock is released before the message is queued.
    std::lock_guard<std::mutex> g(m->dataLock_);
    m->text_ = name ? name : "";
  }
  m->Post(m, 9, 771, cardId);
}

void OrbsysCardMessage::PostReissueTest(const OrbsysCardMessagePtr& m, const char* cardId) {
  if (m) m->Post(m, 12, 0, cardId);
}

void OrbsysCardMessage::PostReissue(const OrbsysCardMessagePtr& m, const char* cardId) {
  if (m) m->Post(m, 13, 0, cardId);
}

// The new message is not handed back, so the caller of the hook cannot read its result.
void OrbsysCardMessage::UnlockHook(const char* cardId, int value) { PostUnlock(Create(), cardId, value); }

void OrbsysCardMessage::InstallUnlockHook() { OrbsysMessageManager::SetCardUnlockHook(&UnlockHook); }

// Codes not listed end as kNotAvailable: 31 gives -99, 32 gives -98 and 23 gives -100. A code with
// a meaning of its own for one kind, such as 23 or 27, must therefore be tested before this is
// called.
int OrbsysCardMessage::MapError(int code) {
  switch (code) {
    case 8:
    case 9:
    case 31: return kNetworkError;
    case 32:
    case 0x20000009: return kServerError;
    default: return kNotAvailable;
  }
}

std::string OrbsysCardMessage::GetText() const {
  std::lock_guard<std::mutex> g(dataLock_);
  return text_;
}

std::map<int32_t, int32_t> OrbsysCardMessage::GetScoreRanks() const {
  std::lock_guard<std::mutex> g(dataLock_);
  return scoreRanks_;
}

// Issues the request for kind k. A break out of the switch means the request text could not be
// built, which ends below in kNetworkError and 0. An unknown kind returns 1 and leaves the result
// alone.
int OrbsysCardMessage::Send(int k) {
  const char* id = cardId_.c_str();
  std::string text;
  int r = 1;
  switch (k) {
    case 7: {
      if (request_ == 259) {
        std::unique_ptr<PXD::CardController::CCardController> c(PXD::NewCardController(id, nullptr));
        if (!c || !c->MakeRequest(text)) break;
        r = OrbsysRequestCardSelect(id, 259, text.c_str());
      } else if (request_ == 261) {
        std::unique_ptr<PXD::CardDetailController::CCardDetailController> c(PXD::NewCardDetailController(id, nullptr));
        if (!c || !c->MakeRequest(text)) break;
        r = OrbsysRequestCardSelect(id, 261, text.c_str());
      } else if (request_ == 401 || request_ == 402) {
        std::unique_ptr<PXD::SessionController::CSessionController> c(PXD::NewSessionController(id, nullptr));
        if (!c || !c->MakeRequest(sessionValue_, text)) break;
        r = OrbsysRequestCardSelect(id, request_, text.c_str());
      } else {
        break;
      }
      // These calls report success as exactly 1; the result stays at waiting then, until OnReply
      // settles it.
      if (r != 1) SetResult(kNetworkError);
      return r;
    }
    case 8: {
      std::unique_ptr<PXD::CardController::CCardController> c(PXD::NewCardController(id, nullptr));
      if (!c || !c->MakeRequest(text)) break;
      // The insert call takes the length before the text, while the update call below takes it
      // after.
      r = OrbsysRequestCardInsert(id, static_cast<int>(text.size()), text.data());
      if (r != 1) SetResult(kNetworkError);
      return r;
    }
    case 9: {
      std::unique_ptr<PXD::CardController::CCardController> c(PXD::NewCardController(id, nullptr));
      PXD::Card::CCard* card = PXD::NewCard();
      if (!c || !card) {
        // The card is a raw pointer, so it has to be freed by hand when the controller is the one
        // missing; deleting null does nothing.
        delete card;
        break;
      }
      card->SetPlayerName(GetText().c_str());
      if (!c->MakeUpdateRequest(card, text)) break;
      r = OrbsysRequestCardUpdate(id, 771, text.data(), static_cast<int>(text.size()));
      if (r != 1) SetResult(kNetworkError);
      return r;
    }
    case 12:
    case 13:
      r = k == 12 ? OrbsysRequestCardReissueTest(id) : OrbsysRequestCardReissue(id);
      // The reissue calls fail only on 0, unlike the card calls above, where anything but 1 is a
      // failure.
      if (r == 0) SetResult(kNetworkError);
      return r;
    default: return 1;
  }
  // No request record could be made.
  SetResult(kNetworkError);
  return 0;
}

namespace {

// The reply text of the card reply (empty when none).
std::string replyText() {
  const OrbsysCardData* d = OrbsysGetCardData();
  if (!d || d->length <= 0 || !d->data) return std::string();
  // Built from the length, so the data needs no terminating zero.
  return std::string(reinterpret_cast<const char*>(d->data), static_cast<size_t>(d->length));
}

}  // namespace

void OrbsysCardMessage::OnReply(int k) {
  // Kind 4 fails the message whatever kind it was posted with, so it is tested before the
  // comparison that drops replies meant for other kinds.
  if (k == 4) {
    SetResult(kNetworkError);
    return;
  }
  if (k != kind) return;
  const char* id = cardId_.c_str();
  const bool ok = OrbsysIsCardResultOk() == 1;
  const int code = OrbsysGetCardResult();
  switch (kind) {
    case 7: {
      if (!ok) {
        SetResult(code == 23 ? kNotRegistered : MapError(code));
        return;
      }
      std::string reply = replyText();
      int result = kDone;
      // Held until the case returns, past SetResult, so a reader who sees the result and calls
      // GetText or GetScoreRanks waits for the finished data. An empty reply to 259 or 261 still
      // ends as kDone, with text and ranks unchanged.
      std::lock_guard<std::mutex> g(dataLock_);
      if (request_ == 259 && !reply.empty()) {
        reply_ = reply;
        std::unique_ptr<PXD::CardController::CCardController> c(PXD::NewCardController(id, nullptr));
        std::unique_ptr<PXD::Card::CCard> card(c ? c->ParseCard(reply.c_str()) : nullptr);
        if (card) text_ = card->GetPlayerName();
      } else if (request_ == 261 && !reply.empty()) {
        reply_ = reply;
        std::unique_ptr<PXD::CardDetailController::CCardDetailController> c(PXD::NewCardDetailController(id, nullptr));
        std::unique_ptr<PXD::CardDetails::CCardDetails> list(c ? c->ParseCardDetails(reply.c_str()) : nullptr);
        // Each entry: its level (pcol1) and the best score seen for it.
        auto add = [this](const PXD::CardDetail::CCardDetail* d) {
          if (!d) return;
          int32_t key = static_cast<int32_t>(d->GetPcol(1));
          int32_t v = static_cast<int32_t>(d->GetScoreUi(1));
          auto it = scoreRanks_.find(key);
          // Keeps the higher value for a key: 5 followed by 2 stays 5. The map is not cleared
          // first, so a message used again merges its replies.
          if (it == scoreRanks_.end() || it->second < v) scoreRanks_[key] = v;
        };
        if (list && list->GetCount() > 0) {
          for (int i = 0; i < list->GetCount(); ++i) add(list->GetAt(i));
        } else {
          // A reply that gives no list, or an empty one, is parsed again as a single entry; add
          // ignores a null.
          std::unique_ptr<PXD::CardDetail::CCardDetail> one(c ? c->ParseCardDetail(reply.c_str()) : nullptr);
          add(one.get());
        }
      } else if (request_ == 401 || request_ == 402) {
        // Refused is the starting point, and only a reply that parses and is valid changes it to
        // granted. This holds for request 402 as well as 401.
        result = kSessionRefused;
        if (!reply.empty()) {
          reply_ = reply;
          std::unique_ptr<PXD::SessionController::CSessionController> c(PXD::NewSessionController(id, nullptr));
          std::unique_ptr<PXD::Session::CSession> s(c ? c->ParseSessionReply(reply.c_str()) : nullptr);
          if (s && s->IsValid()) result = kSessionGranted;
        }
      }
      SetResult(result);
      return;
    }
    case 8:
      if (ok) {
        std::lock_guard<std::mutex> g(dataLock_);
        reply_ = replyText();
      }
      SetResult(ok ? kDone : MapError(code));
      return;
    case 9:
    case 13: SetResult(ok ? kDone : MapError(code)); return;
    // Code 27 has its own result only for the reissue test; for the reissue itself (13) it falls
    // to MapError and becomes kNotAvailable.
    case 12: SetResult(ok ? kDone : code == 27 ? kNoReissue : MapError(code)); return;
    default: return;
  }
}
