#include "arcade/net/orbsys_message_manager.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "arcade/net/orbsys_client.h"

namespace {

std::mutex g_instanceLock;
std::atomic<OrbsysMessageManager*> g_instance{nullptr};
std::atomic<OrbsysCardUnlockHook> g_unlockHook{nullptr};

const char kNoVersion[] = "0.00";

}  // namespace

OrbsysServiceInfo::OrbsysServiceInfo() {
  std::memset(certStatus, 0, sizeof certStatus);
  std::memset(adapter, 0, sizeof adapter);
}

OrbsysMessageManager::OrbsysMessageManager() { Reset(); }

OrbsysMessageManager* OrbsysMessageManager::GetInstance() {
  OrbsysMessageManager* m = g_instance.load();
  if (m) return m;
  std::lock_guard<std::mutex> g(g_instanceLock);
  m = g_instance.load();
  if (!m) {
    m = new (std::nothrow) OrbsysMessageManager;
    g_instance.store(m);
  }
  return m;
}

OrbsysMessageManager* OrbsysMessageManager::Instance() { return g_instance.load(); }

void OrbsysMessageManager::DeleteInstance() {
  OrbsysMessageManager* m;
  {
    std::lock_guard<std::mutex> g(g_instanceLock);
    m = g_instance.exchange(nullptr);
  }
  if (!m) return;
  // Callbacks from now on find no manager; a callback already running finishes
  // before OrbsysEnd has joined the dispatcher, so the manager is freed last.
  OrbsysEnd();
  delete m;
}

void OrbsysMessageManager::SetCardUnlockHook(OrbsysCardUnlockHook hook) { g_unlockHook.store(hook); }
OrbsysCardUnlockHook OrbsysMessageManager::GetCardUnlockHook() { return g_unlockHook.load(); }

int OrbsysMessageManager::CallbackEntry(int, int kind, int) {
  OrbsysMessageManager* m = g_instance.load();
  if (!m) return 1;
  m->OnCallback(kind);
  return 1;
}

void OrbsysMessageManager::Reset() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  state_ = kInitial;
  info_ = OrbsysServiceInfo();
  certTextFlag_ = 0;
  certText_.clear();
  queue_.clear();
  maintenanceMinutes_ = 0;
  maintenanceAnnounced_ = 0;
  inMaintenance_ = 0;
  closing_ = 0;
  online_ = 1;
}

void OrbsysMessageManager::PostInit(bool restart) {
  OrbsysMessageManager* m = GetInstance();
  if (!m) return;
  m->AddMessage(std::make_shared<OrbsysMessageInit>(&OrbsysMessageManager::CallbackEntry, m, restart));
}

void OrbsysMessageManager::PostStatusRequests() {
  for (int kind : {14, 17, 20}) AddMessage(OrbsysMessage::Create(kind));
}

void OrbsysMessageManager::PostIncomeModeRequest() { AddMessage(OrbsysMessage::Create(39)); }

bool OrbsysMessageManager::LinkDown() const {
  if (state_ == kFailed) return true;
  OrbsysClient* c = OrbsysClient::Instance();
  return state_ != kInitial && (!c || !c->Connected());
}

void OrbsysMessageManager::AddMessage(const OrbsysMessagePtr& message) {
  if (!message) return;
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (closing_) return;
  if ((message->kind == 30 || message->kind == 38) && LinkDown()) return;
  if (!queue_.empty() && message->kind != 1) {
    queue_.push_back(message);
    return;
  }
  if (message->SendOnce() != 0) queue_.push_back(message);
}

void OrbsysMessageManager::GetServiceInfo(OrbsysServiceInfo& out) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  out = info_;
}

void OrbsysMessageManager::OnCallback(int kind) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  switch (kind) {
    case 1:
    case 2:
      OrbsysGetCertStatus(info_.certStatus);
      state_ = kCertified;
      online_ = 1;
      if (kind == 2) PostStatusRequests();
      if (inMaintenance_) {
        inMaintenance_ = 0;
        maintenanceAnnounced_ = 0;
        maintenanceMinutes_ = 0;
      }
      break;
    case 3:
      certTextFlag_ = 1;
      if (OrbsysGetCertInitResult() == 1) {
        const char* t = reinterpret_cast<const char*>(OrbsysGetCertInitData() + 8);
        certText_.assign(t, strnlen(t, orbsys::kCertDataSize - 8));
      }
      break;
    case 4:
      if (OrbsysGetNetworkErrorCode() == 0x20000001) {
        inMaintenance_ = 1;
        maintenanceAnnounced_ = 0;
        maintenanceMinutes_ = 0;
      }
      online_ = 0;
      break;
    case 5:
      state_ = kFailed;
      break;
    case 6:
      online_ = 1;
      break;
    case 14: {
      const char* v = OrbsysGetServiceVersion();
      const char* l = OrbsysGetLibraryVersion();
      info_.serviceVersion = v ? std::string(v, strnlen(v, 32)) : kNoVersion;
      info_.libraryVersion = l ? l : kNoVersion;
      break;
    }
    case 17: {
      const char* a = OrbsysGetGlobalAddressResult() == 1 ? OrbsysGetGlobalAddress() : nullptr;
      info_.globalAddress = a ? std::string(a, strnlen(a, 32)) : "0.0.0.0";
      break;
    }
    case 19:
      if (OrbsysGetMaintenanceState() == 1) {
        const char* t = OrbsysGetMaintenanceMinutes();
        std::string minutes = t ? std::string(t, strnlen(t, 16)) : std::string();
        maintenanceAnnounced_ = 1;
        maintenanceMinutes_ = std::atoi(minutes.c_str());
        inMaintenance_ = 0;
      }
      break;
    case 20:
      if (OrbsysGetAdapterInfoResult() == 1) {
        const uint8_t* a = OrbsysGetAdapterInfo();
        if (a) std::memcpy(info_.adapter, a, sizeof info_.adapter);
      }
      break;
    case 21:
      online_ = 0;
      break;
    default:
      break;
  }

  if (closing_) {
    queue_.clear();
    return;
  }
  // Complete the head: its own reply, or by force on a network error.
  if (!queue_.empty() && (queue_.front()->kind == kind || kind == 4)) {
    OrbsysMessagePtr head = queue_.front();
    head->OnReply(kind);
    if (!queue_.empty() && queue_.front() == head) queue_.pop_front();
  }
  // Send the next one; nothing goes out while the library is connecting.
  while (!queue_.empty() && state_ != kConnecting) {
    OrbsysMessagePtr head = queue_.front();
    if (head->SendOnce() == 1) break;
    queue_.pop_front();
  }
}

void OrbsysMessageManager::SetCardId(const char* cardId) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  cardId_ = cardId ? cardId : "";
}

std::string OrbsysMessageManager::GetCardId() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return cardId_;
}

int OrbsysMessageManager::GetState() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return state_;
}

void OrbsysMessageManager::SetState(int state) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  state_ = state;
}

bool OrbsysMessageManager::IsOnline() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return online_ != 0;
}

bool OrbsysMessageManager::IsClosing() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return closing_ != 0;
}

void OrbsysMessageManager::SetClosing(bool closing) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  closing_ = closing ? 1 : 0;
}

bool OrbsysMessageManager::IsQueueEmpty() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return queue_.empty();
}

size_t OrbsysMessageManager::QueueSize() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return queue_.size();
}

int OrbsysMessageManager::GetKindAtHead() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return queue_.empty() ? 0 : queue_.front()->kind;
}

bool OrbsysMessageManager::IsInMaintenance() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return inMaintenance_ != 0;
}

bool OrbsysMessageManager::IsMaintenanceAnnounced() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return maintenanceAnnounced_ != 0;
}

int OrbsysMessageManager::GetMaintenanceMinutes() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return maintenanceMinutes_;
}

bool OrbsysMessageManager::HasCertText() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return certTextFlag_ != 0;
}

std::string OrbsysMessageManager::GetCertText() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return certText_;
}
