/*
 * Runs the message queue and the link to the service as one state machine under a recursive lock.
 * AddMessage sends at once when the queue is empty and sending is allowed, and otherwise queues;
 * OnCallback updates the state, completes the head and lets SendNext start the following message.
 * A ticker thread calls Tick, which fails a head that waits too long, notices a broken link and
 * restarts the client library. The library is started and ended with the lock released, because
 * ending it joins a dispatcher that may be waiting for that lock; `starting_` keeps sends and
 * ticks out meanwhile.
 */
#include "arcade/net/orbsys_message_manager.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include "arcade/net/orbsys_client.h"

namespace {

std::mutex g_instanceLock;
std::atomic<OrbsysMessageManager*> g_instance{nullptr};
std::atomic<OrbsysCardUnlockHook> g_unlockHook{nullptr};
std::mutex g_settingsLock;
OrbsysLinkSettings g_settings;

const char kNoVersion[] = "0.00";

// Requests sent again and again: one unsent copy in the queue is enough.
bool isPeriodic(int kind) { return kind == 14 || kind == 17 || kind == 20 || kind == 39; }

// Kinds that wait for a broken link to come back; every other one (card,
// ranking, ...) fails at once as on a network error.
bool waitsForLink(int kind) { return kind == 1 || isPeriodic(kind) || kind == 37; }

// The cut to 32 bits wraps after about 49.7 days. Tick compares unsigned differences, which
// survive the wrap: now 5 minus start 0xFFFFFFFB is 10 ms.
uint32_t steadyMs() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The minutes text of a maintenance notice: digits only, at most the limit.
int parseMinutes(const char* t) {
  if (!t) return 0;
  long v = 0;
  size_t i = 0;
  while (t[i] == ' ') ++i;
  if (!t[i]) return 0;
  // Stops at the first non-digit: "30 min" gives 30, and "x" gives 0. The cap is tested after each
  // digit, so a long number cannot overflow v: "12345" passes at 1234 and returns 9999 at the
  // fifth digit.
  for (; t[i] >= '0' && t[i] <= '9'; ++i) {
    v = v * 10 + (t[i] - '0');
    if (v > OrbsysMessageManager::kMaxMaintenanceMinutes) return OrbsysMessageManager::kMaxMaintenanceMinutes;
  }
  return static_cast<int>(v);
}

}  // namespace

OrbsysServiceInfo::OrbsysServiceInfo() {
  std::memset(certStatus, 0, sizeof certStatus);
  std::memset(adapter, 0, sizeof adapter);
}

OrbsysMessageManager::OrbsysMessageManager() {
  settings_ = LinkSettings();
  backoffMs_ = settings_.reconnectFirstMs;
  Reset();
}

OrbsysMessageManager::~OrbsysMessageManager() { StopTicker(); }

// Lock order is g_settingsLock, then the manager's lock. The current back-off is left as it is; a
// new first delay counts from the next certification.
void OrbsysMessageManager::SetLinkSettings(const OrbsysLinkSettings& settings) {
  std::lock_guard<std::mutex> g(g_settingsLock);
  g_settings = settings;
  if (OrbsysMessageManager* m = g_instance.load()) {
    std::lock_guard<std::recursive_mutex> l(m->lock_);
    m->settings_ = settings;
  }
}

OrbsysLinkSettings OrbsysMessageManager::LinkSettings() {
  std::lock_guard<std::mutex> g(g_settingsLock);
  return g_settings;
}

OrbsysMessageManager* OrbsysMessageManager::GetInstance() {
  OrbsysMessageManager* m = g_instance.load();
  if (m) return m;
  std::lock_guard<std::mutex> g(g_instanceLock);
  // Read again under the lock, since another thread may have created the manager after the first
  // load.
  m = g_instance.load();
  if (!m) {
    m = new (std::nothrow) OrbsysMessageManager;
    g_instance.store(m);
  }
  return m;
}

OrbsysMessageManager* OrbsysMessageManager::Instance() { return g_instance.load(); }

// Must not be called with the manager's lock held: the ticker and the dispatcher joined here may
// need it to finish.
void OrbsysMessageManager::DeleteInstance() {
  OrbsysMessageManager* m;
  {
    std::lock_guard<std::mutex> g(g_instanceLock);
    m = g_instance.exchange(nullptr);
  }
  if (!m) return;
  // Callbacks from now on find no manager; a callback already running finishes
  // before OrbsysEnd has joined the dispatcher, so the manager is freed last.
  m->StopTicker();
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

// Drops the queued messages without calling OnReply. The card id, the settings and the back-off
// survive, so a restart keeps the card.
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
  linkDown_ = false;
  downStamped_ = false;
  flight_ = nullptr;
}

void OrbsysMessageManager::PostInit(bool restart) {
  OrbsysMessageManager* m = GetInstance();
  if (!m) return;
  m->AddInit(restart);
}

void OrbsysMessageManager::AddInit(bool restart) {
  auto init = std::make_shared<OrbsysMessageInit>(&OrbsysMessageManager::CallbackEntry, this, restart);
  // The menu's restart completes on the connect reply.
  if (restart && IsOperatorMenu()) init->kind = 28;
  AddMessage(init);
}

bool OrbsysMessageManager::IsOperatorMenu() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return settings_.operatorMenu;
}

void OrbsysMessageManager::Reconnect() {
  // Held over all steps, so no callback gets between the reset and the new messages.
  std::lock_guard<std::recursive_mutex> g(lock_);
  OrbsysRequestDisconnect();
  Reset();
  AddInit(true);
  PostStatusRequests();
}

void OrbsysMessageManager::PostStatusRequests() {
  for (int kind : {14, 17, 20}) AddMessage(OrbsysMessage::Create(kind));
}

void OrbsysMessageManager::PostIncomeModeRequest() { AddMessage(OrbsysMessage::Create(39)); }

bool OrbsysMessageManager::LinkDown() const {
  if (state_ == kFailed || linkDown_) return true;
  OrbsysClient* c = OrbsysClient::Instance();
  // In kInitial a missing client does not count as down, so status messages posted before the
  // first start are queued.
  return state_ != kInitial && (!c || !c->Connected());
}

// kInitial and kFailed do not block sending by themselves; connecting, a broken link and a library
// start or end do.
bool OrbsysMessageManager::CanSend() const { return state_ != kConnecting && !linkDown_ && !starting_; }

bool OrbsysMessageManager::IsLinkDown() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return linkDown_;
}

void OrbsysMessageManager::AddMessage(const OrbsysMessagePtr& message) {
  if (!message) return;
  std::unique_lock<std::recursive_mutex> g(lock_);
  if (closing_) return;
  if ((message->kind == 30 || message->kind == 38) && LinkDown()) return;
  if (isPeriodic(message->kind) && !message->sent) {
    // A copy already sent does not count, so one request may be in flight with a second of its
    // kind waiting; a third is dropped.
    for (const OrbsysMessagePtr& q : queue_)
      if (q->kind == message->kind && !q->sent) return;
  }
  // Init messages are exempt, or a full queue could block the start that would empty it. With the
  // limit at 32, the 33rd message fails.
  bool full = message->kind != 1 && queue_.size() >= settings_.queueLimit;
  if (full || (linkDown_ && !waitsForLink(message->kind))) {
    message->OnReply(4);  // as on a network error
    return;
  }
  auto* init = message->kind == 1 ? dynamic_cast<OrbsysMessageInit*>(message.get()) : nullptr;
  if (init && init->StartsLibrary() && !init->sent) {
    // Started outside the lock: a start that fails joins the dispatcher, which
    // may wait for this lock in a callback.
    init->sent = 1;
    // Queued before the start, since the certification may arrive while OrbsysInit is still
    // running and must find it.
    queue_.push_back(message);
    StartLibrary(g, init->callback());
    return;
  }
  // The queue is not empty, so sending now would overtake the messages ahead; completing the head
  // brings this one its turn.
  if (!queue_.empty() && message->kind != 1) {
    queue_.push_back(message);
    return;
  }
  if (message->kind != 1 && !CanSend()) {
    queue_.push_back(message);
    return;
  }
  // Sent first and queued after. The lock is held across both, so the reply's callback cannot look
  // for the message before it is in the queue. A result of 0 means no reply will come, and the
  // message is dropped.
  if (message->SendOnce() != 0) queue_.push_back(message);
}

// `g` must hold the recursive lock exactly once; at a greater depth unlock would not free it for
// the dispatcher.
void OrbsysMessageManager::StartLibrary(std::unique_lock<std::recursive_mutex>& g, OrbsysCallback callback) {
  state_ = kConnecting;
  starting_ = true;
  g.unlock();
  int r = OrbsysInit(callback);
  g.lock();
  starting_ = false;
  // On success state_ is left alone, because a callback during the start may already have moved it
  // to kCertified.
  if (r == 1) {
    linkDown_ = false;
    // A certification that came while it started found nothing sendable.
    SendNext();
  } else {
    state_ = kFailed;
    linkDown_ = true;
    // Lets the next tick stamp the time of the failure, from which the back-off runs.
    downStamped_ = false;
  }
  // Started after a failure as well, since the retry comes from Tick.
  if (settings_.ticker) StartTicker();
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
      backoffMs_ = settings_.reconnectFirstMs;
      if (kind == 2) PostStatusRequests();
      // An announcement made outside maintenance is kept; the flags are cleared here when a
      // maintenance has ended.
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
        // The text starts at byte 8 of the block and may fill it without a terminator, so its
        // length is bounded. When the result is not 1 the flag is set but the earlier text stays.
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
      // While the library starts or ends, a missing connection is expected, and StartLibrary sets
      // the link state itself.
      if (!starting_) {
        OrbsysClient* c = OrbsysClient::Instance();
        if (c && !c->Connected()) MarkLinkDown();
      }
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
        maintenanceMinutes_ = parseMinutes(minutes.c_str());
        // An announced maintenance has not begun yet, so the two flags exclude each other here.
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

  // The state above is still updated while closing, but the queue is emptied without replies and
  // nothing more is sent.
  if (closing_) {
    queue_.clear();
    return;
  }
  // Complete the head: its own reply, or by force on a network error.
  if (!queue_.empty() && (queue_.front()->kind == kind || (kind == 4 && queue_.front()->sent))) {
    // The copy keeps the message alive and allows the check below: OnReply may change the queue,
    // and then another message must not be popped.
    OrbsysMessagePtr head = queue_.front();
    head->OnReply(kind);
    if (!queue_.empty() && queue_.front() == head) queue_.pop_front();
  }
  SendNext();
}

void OrbsysMessageManager::SendNext() {
  // Nothing goes out while the library is connecting or the link is down.
  while (!queue_.empty() && CanSend()) {
    OrbsysMessagePtr head = queue_.front();
    // A refused message is removed without a reply and the next one tried. With 14 refused and 17
    // accepted, 17 becomes the head in flight.
    if (head->SendOnce() == 1) break;
    queue_.pop_front();
  }
}

void OrbsysMessageManager::FailHead() {
  OrbsysMessagePtr head = queue_.front();
  head->OnReply(4);
  if (!queue_.empty() && queue_.front() == head) queue_.pop_front();
}

void OrbsysMessageManager::MarkLinkDown() {
  if (linkDown_) return;
  linkDown_ = true;
  downStamped_ = false;
  online_ = 0;
  // kFailed is kept, so a refused certification stays visible.
  if (state_ == kCertified || state_ == kConnecting) state_ = kInitial;
  // What is in flight and what needs the service fails now; the rest waits.
  std::list<OrbsysMessagePtr> keep;
  std::list<OrbsysMessagePtr> failed;
  bool head = true;
  // Sorts the queue by what can outlive the link. With 37 sent at the head, then 14, 30 and 1
  // waiting, 37 and 30 fail, 14 is kept and 1 is dropped.
  for (const OrbsysMessagePtr& m : queue_) {
    if ((head && m->sent && m->kind != 1) || !waitsForLink(m->kind))
      failed.push_back(m);
    else if (m->kind != 1)  // a new init message comes with the reconnection
      keep.push_back(m);
    head = false;
  }
  queue_.swap(keep);
  // A raw pointer used for comparison; left set, it could match a later message at the same
  // address.
  flight_ = nullptr;
  // Called after the swap, so a handler that posts again meets the new queue and the link already
  // marked down.
  for (const OrbsysMessagePtr& m : failed) m->OnReply(4);
}

void OrbsysMessageManager::Tick(uint32_t nowMs) {
  std::unique_lock<std::recursive_mutex> g(lock_);
  if (closing_ || starting_) return;
  if (!linkDown_ && state_ != kInitial && state_ != kFailed) {
    OrbsysClient* c = OrbsysClient::Instance();
    if (!c || !c->Connected()) MarkLinkDown();
  }
  if (linkDown_) {
    flight_ = nullptr;
    if (!downStamped_) {
      downStamped_ = true;
      downSince_ = nowMs;
    }
    // With the default settings the waits are 1000, 2000, 4000 ms and so on; 32000 is followed by
    // 60000, the cap.
    if (nowMs - downSince_ >= backoffMs_) Reconnect(nowMs);
    return;
  }
  // A message in flight waits at most the reply time-out (certification as long
  // as it takes); the menu's restart is timed while it connects, too.
  const bool restart = settings_.operatorMenu && !queue_.empty() && queue_.front()->kind == 28 &&
                       queue_.front()->sent && !linkDown_ && !starting_;
  if (!restart && (queue_.empty() || !queue_.front()->sent || queue_.front()->kind == 1 || !CanSend())) {
    flight_ = nullptr;
    return;
  }
  // Time counts from the first tick that sees this head in flight, not from the send, so the
  // time-out can run slightly over the setting.
  if (flight_ != queue_.front().get()) {
    flight_ = queue_.front().get();
    flightSince_ = nowMs;
    return;
  }
  if (nowMs - flightSince_ < settings_.replyTimeoutMs) return;
  flight_ = nullptr;
  if (OrbsysClient* c = OrbsysClient::Instance()) c->CancelCardRequest();
  FailHead();
  SendNext();
}

// Tick's own lock object still owns the mutex, so this one adopts it and lets go with release() at
// the end; unlocking here as well would release it twice.
void OrbsysMessageManager::Reconnect(uint32_t nowMs) {
  // Called with the lock held once; ends and starts the library without it.
  std::unique_lock<std::recursive_mutex> g(lock_, std::adopt_lock);
  starting_ = true;
  g.unlock();
  OrbsysEnd();
  g.lock();
  starting_ = false;
  // A failed start leaves its init message behind, and the new one replaces it.
  queue_.remove_if([](const OrbsysMessagePtr& m) { return m->kind == 1; });
  auto init = std::make_shared<OrbsysMessageInit>(&OrbsysMessageManager::CallbackEntry, this, false);
  init->sent = 1;
  // Put in front, so certification completes it before the waiting requests go out. It is not a
  // restart message, so that reply runs the card unlock again.
  queue_.push_front(init);
  online_ = 1;
  StartLibrary(g, &OrbsysMessageManager::CallbackEntry);
  // Set after StartLibrary, which clears the stamp on failure; the next wait thus counts from the
  // tick that made this attempt.
  downSince_ = nowMs;
  downStamped_ = true;
  backoffMs_ = std::min(backoffMs_ * 2, settings_.reconnectMaxMs);
  // Doubling cannot leave zero, so a zero delay falls back to the first one.
  if (backoffMs_ == 0) backoffMs_ = settings_.reconnectFirstMs;
  g.release();
}

void OrbsysMessageManager::StartTicker() {
  std::lock_guard<std::mutex> t(tickerLock_);
  // A reconnection gets here on the ticker thread itself and finds it joinable. After StopTicker
  // the stop flag stays set, so no new thread starts.
  if (ticker_.joinable() || tickerStop_) return;
  ticker_ = std::thread([this] {
    std::unique_lock<std::mutex> l(tickerLock_);
    while (!tickerStop_) {
      tickerWake_.wait_for(l, std::chrono::milliseconds(100));
      if (tickerStop_) break;
      // Released around Tick: Tick may reach StartTicker, which takes this non-recursive lock, and
      // other threads take the manager's lock before this one.
      l.unlock();
      Tick(steadyMs());
      l.lock();
    }
  });
}

void OrbsysMessageManager::StopTicker() {
  {
    std::lock_guard<std::mutex> t(tickerLock_);
    tickerStop_ = true;
  }
  tickerWake_.notify_all();
  // Joined without tickerLock_, which the thread needs in order to see the flag and leave.
  if (ticker_.joinable() && ticker_.get_id() != std::this_thread::get_id()) ticker_.join();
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

// Does not empty the queue itself; the next callback does. Until then new messages are refused and
// ticks do nothing.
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

void OrbsysMessageManager::ClearCertText() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // The text itself stays readable through GetCertText.
  certTextFlag_ = 0;
}

std::string OrbsysMessageManager::GetCertText() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return certText_;
}
