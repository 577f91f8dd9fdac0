// The one queue of network-service messages of the game: first in, first out,
// one message in flight, completed by the callback of its kind.
//
// Queue policy while the link is down: a game-status (30) or income-status (38)
// message posted while the manager has failed (state -1: the library did not
// start, or certification was refused) or while the service pipe is broken is
// dropped instead of queued, since nothing would ever send it and every play
// would add to the queue.
//
// The link is watched (Tick, from a thread of the manager): a broken pipe is
// reported at once (online 0, state 0) and every message in flight or waiting
// that needs the service (card, ranking and the like) fails as on a network
// error (its reply callback gets kind 4); the status, settings and income-mode
// requests wait for the link to come back. A message in flight fails the same
// way after the reply time-out. While the link is down the manager reconnects
// (the client library is ended and started again) with a back-off doubling
// from the first to the longest delay, reset by certification. The queue holds
// at most `queueLimit` messages (a message beyond fails at once) and never two
// unsent periodic requests (14, 17, 20, 39) of one kind.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "arcade/net/orbsys_message.h"
#include "arcade/net/orbsys_protocol.h"

struct OrbsysServiceInfo {
  uint8_t certStatus[orbsys::kCertStatusSize];
  uint8_t adapter[orbsys::kAdapterRecordSize];
  std::string serviceVersion;
  std::string libraryVersion;
  std::string globalAddress;

  OrbsysServiceInfo();
  OrbsysServiceInfo& operator=(const OrbsysServiceInfo&) = default;
  OrbsysServiceInfo(const OrbsysServiceInfo&) = default;
};

// Time-outs, queue bound and reconnection of the link to the service.
struct OrbsysLinkSettings {
  uint32_t replyTimeoutMs = 30000;   // a message in flight fails after this
  uint32_t reconnectFirstMs = 1000;  // first retry after the link went down
  uint32_t reconnectMaxMs = 60000;   // the back-off doubles up to this
  size_t queueLimit = 32;
  bool ticker = true;  // a thread of the manager calls Tick every 100 ms
  // The operator menu's variant: a restart's init message waits for the
  // connect reply (kind 28), and the first certification unlocks no card.
  bool operatorMenu = false;
};

// Posts the forced session unlock (request 402) of a card; filled by the front end.
typedef void (*OrbsysCardUnlockHook)(const char* cardId, int value);

class OrbsysMessageManager {
 public:
  enum State { kInitial = 0, kConnecting = 1, kCertified = 2, kFailed = -1 };
  // Announced minutes beyond this are taken as this.
  static constexpr int kMaxMaintenanceMinutes = 9999;

  // Settings of managers created from now on (and of the running one's next tick).
  static void SetLinkSettings(const OrbsysLinkSettings& settings);
  static OrbsysLinkSettings LinkSettings();

  // Created on first use; null when memory runs out.
  static OrbsysMessageManager* GetInstance();
  // The existing manager or null.
  static OrbsysMessageManager* Instance();
  // Clears the instance, ends the client library (joining its threads) and
  // then frees the manager; the manager lock is not held meanwhile.
  static void DeleteInstance();

  static void PostInit(bool restart = false);
  static int CallbackEntry(int certified, int kind, int reserved);
  static void SetCardUnlockHook(OrbsysCardUnlockHook hook);
  static OrbsysCardUnlockHook GetCardUnlockHook();

  void AddMessage(const OrbsysMessagePtr& message);
  void PostStatusRequests();
  void PostIncomeModeRequest();
  void GetServiceInfo(OrbsysServiceInfo& out);
  void OnCallback(int kind);
  void Reset();
  // The operator menu's restart of the service connection: disconnect
  // request, Reset, the restart init message (connect request), then the
  // status requests 14, 17 and 20 behind it.
  void Reconnect();
  bool IsOperatorMenu();
  // Time-outs and reconnection at the given time (ms on a monotonic line).
  void Tick(uint32_t nowMs);
  // True while the service pipe is known to be broken or could not be opened.
  bool IsLinkDown();

  void SetCardId(const char* cardId);
  std::string GetCardId();  // empty when none

  int GetState();
  void SetState(int state);
  bool IsOnline();
  bool IsClosing();
  void SetClosing(bool closing);
  bool IsQueueEmpty();
  size_t QueueSize();
  int GetKindAtHead();  // 0 when empty
  bool IsInMaintenance();
  bool IsMaintenanceAnnounced();
  int GetMaintenanceMinutes();
  bool HasCertText();
  // Clears the flag (the ranking screen does once it has seen it).
  void ClearCertText();
  std::string GetCertText();

 private:
  OrbsysMessageManager();
  ~OrbsysMessageManager();
  bool LinkDown() const;
  void AddInit(bool restart);
  bool CanSend() const;
  void SendNext();
  void MarkLinkDown();
  // Fails the head (forced completion with kind 4) and sends the next.
  void FailHead();
  void Reconnect(uint32_t nowMs);
  // Starts the client library outside the lock (held once by `g`).
  void StartLibrary(std::unique_lock<std::recursive_mutex>& g, OrbsysCallback callback);
  void StartTicker();
  void StopTicker();

  std::recursive_mutex lock_;
  int state_;
  std::list<OrbsysMessagePtr> queue_;
  OrbsysServiceInfo info_;
  int certTextFlag_;
  std::string certText_;
  int maintenanceMinutes_;
  uint8_t maintenanceAnnounced_;
  uint8_t inMaintenance_;
  std::string cardId_;
  uint8_t closing_;
  uint8_t online_;

  OrbsysLinkSettings settings_;
  bool linkDown_ = false;
  bool starting_ = false;  // the library is being started or ended
  bool downStamped_ = false;
  uint32_t downSince_ = 0;
  uint32_t backoffMs_ = 0;
  OrbsysMessage* flight_ = nullptr;  // head seen in flight, and since when
  uint32_t flightSince_ = 0;

  std::mutex tickerLock_;
  std::condition_variable tickerWake_;
  bool tickerStop_ = false;
  std::thread ticker_;
};
