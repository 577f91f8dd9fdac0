/*
 * Implements the queued messages: what they ask of the service and what they do on its reply. A
 * status message stores its phase, takes its kind and queues itself in Post; the manager then
 * calls SendOnce, which reaches Send, and OnReply once the matching callback or a failure arrives.
 * The manager calls OnReply with its recursive lock held, so a reply handler may use the manager
 * again from the same thread.
 */
#include "arcade/net/orbsys_message.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <new>

#include "arcade/net/orbsys_message_manager.h"
#include "arcade/net/orbsys_protocol.h"
#include "arcade/net/pxd/csv.h"

bool IsCardIdText(const char* text) {
  if (!text) return false;
  size_t n = 0;
  for (; text[n]; ++n)
    if (n >= orbsys::kCardIdSize || static_cast<unsigned char>(text[n]) <= ' ' ||
        static_cast<unsigned char>(text[n]) > '~')
      return false;
  return n == orbsys::kCardIdSize;
}

void OrbsysMessage::OnReply(int) {}
int OrbsysMessage::Send(int) { return 1; }

int OrbsysMessage::SendOnce() {
  if (sent) return 1;
  int r;
  switch (kind) {
    case 14: r = OrbsysRequestServiceVersion(); break;
    case 17: r = OrbsysRequestGlobalAddress(); break;
    case 20: r = OrbsysRequestAdapterInfo(); break;
    case 39: r = OrbsysSetIncomeMode(); break;
    default: r = Send(kind); break;
  }
  // Set whatever the result was: a refused message is not tried again, and a later call returns 1,
  // which SendNext takes as still in flight.
  sent = 1;
  return r;
}

std::shared_ptr<OrbsysMessage> OrbsysMessage::Create(int kind) {
  return std::shared_ptr<OrbsysMessage>(new (std::nothrow) OrbsysMessage(kind));
}

int OrbsysMessageInit::Send(int) {
  int r = restart_ ? OrbsysRequestConnect() : OrbsysInit(callback_);
  // kConnecting makes CanSend false, which holds back the messages queued behind this one until
  // certification.
  if (manager_) manager_->SetState(r == 1 ? OrbsysMessageManager::kConnecting : OrbsysMessageManager::kFailed);
  return r;
}

void OrbsysMessageInit::OnReply(int kind) {
  if (kind == 4) {
    if (manager_) manager_->SetState(OrbsysMessageManager::kFailed);
    return;
  }
  if (kind != 1 || restart_) return;
  if (manager_ && manager_->IsOperatorMenu()) return;  // the menu unlocks no card
  const char* text = OrbsysGetGameServerInfo();
  if (!text) return;
  std::unique_ptr<PXD::GameServerInfo::CGameServerInfo> info(PXD::NewGameServerInfo());
  if (!info) return;
  info->SetText(text);  // at most 128 characters
  std::unique_ptr<PXD::CsvParams::CCsvParams> params(info->Parse());
  const char* card = params ? params->Find("card_id") : nullptr;
  if (!card || !manager_ || !IsCardIdText(card)) return;
  // Stored before the hook runs, so a hook that asks the manager for the card gets this id.
  manager_->SetCardId(card);
  OrbsysCardUnlockHook hook = OrbsysMessageManager::GetCardUnlockHook();
  if (hook) hook(card, 0);
}

std::shared_ptr<OrbsysMessageForUploadConfig> OrbsysMessageForUploadConfig::Create() {
  return std::shared_ptr<OrbsysMessageForUploadConfig>(new (std::nothrow) OrbsysMessageForUploadConfig);
}

bool OrbsysMessageForUploadConfig::ReadFile(const char* path) {
  if (!path) return false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  image_.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  done_ = false;
  return true;
}

void OrbsysMessageForUploadConfig::SetImage(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Null data gives an empty range whatever the size, so the image becomes empty.
  image_.assign(p, p + (p ? size : 0));
  done_ = false;
}

int OrbsysMessageForUploadConfig::Send(int k) {
  if (k != 37) return 1;
  int r = OrbsysUploadConfig(static_cast<int>(image_.size()), image_.empty() ? nullptr : image_.data());
  // A refused request gets no reply, so without this a caller polling IsDone would wait on.
  if (r != 1) done_ = true;
  return r;
}

// Kind 4 lands here too: done means finished, not uploaded.
void OrbsysMessageForUploadConfig::OnReply(int) { done_ = true; }

void OrbsysMessageForPlayStatus::Post(std::shared_ptr<OrbsysMessageForPlayStatus>, int, const char*) {}

void OrbsysMessageForPlayStatus::Store(int phase, const char* text) {
  phase_ = phase;
  text_ = text ? text : "";
}

std::shared_ptr<OrbsysMessageForGameStatus> OrbsysMessageForGameStatus::Create() {
  return std::shared_ptr<OrbsysMessageForGameStatus>(new (std::nothrow) OrbsysMessageForGameStatus);
}

void OrbsysMessageForGameStatus::Post(std::shared_ptr<OrbsysMessageForPlayStatus> self, int phase, const char* text) {
  Store(phase, text);
  // Set before AddMessage, which picks its link check by kind. `sent` is not cleared here, so an
  // object that has gone out does not carry a second phase.
  kind = 30;
  OrbsysMessageManager* m = OrbsysMessageManager::GetInstance();
  if (m && self) m->AddMessage(self);
}

int OrbsysMessageForGameStatus::Send(int k) {
  if (k != 30) return 1;
  return OrbsysSendGameStatus(phase_, TextOrNone());
}

std::shared_ptr<OrbsysMessageForIncomeStatus> OrbsysMessageForIncomeStatus::Create() {
  return std::shared_ptr<OrbsysMessageForIncomeStatus>(new (std::nothrow) OrbsysMessageForIncomeStatus);
}

void OrbsysMessageForIncomeStatus::SetCardId(const char* cardId) {
  hasCard_ = cardId != nullptr;
  cardId_ = cardId ? cardId : "";
  // SetCount has to follow this call, or its value is lost.
  count_ = 0;
}

void OrbsysMessageForIncomeStatus::Post(std::shared_ptr<OrbsysMessageForPlayStatus> self, int phase,
                                        const char* text) {
  Store(phase, text);
  kind = 38;
  OrbsysMessageManager* m = OrbsysMessageManager::GetInstance();
  if (m && self) m->AddMessage(self);
}

int OrbsysMessageForIncomeStatus::Send(int k) {
  if (k != 38) return 1;
  return OrbsysSendIncomeStatus(hasCard_ ? cardId_.c_str() : nullptr, count_, phase_, TextOrNone());
}
