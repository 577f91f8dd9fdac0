// The one queue of network-service messages of the game: first in, first out,
// one message in flight, completed by the callback of its kind.
//
// Queue policy while the link is down: a game-status (30) or income-status (38)
// message posted while the manager has failed (state -1: the library did not
// start, or certification was refused) or while the service pipe is broken is
// dropped instead of queued, since nothing would ever send it and every play
// would add to the queue. While the link is up nothing is dropped; card,
// ranking and upload messages always wait as usual.
#pragma once
#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>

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

// Posts the forced session unlock (request 402) of a card; filled by the front end.
typedef void (*OrbsysCardUnlockHook)(const char* cardId, int value);

class OrbsysMessageManager {
 public:
  enum State { kInitial = 0, kConnecting = 1, kCertified = 2, kFailed = -1 };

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
  std::string GetCertText();

 private:
  OrbsysMessageManager();
  ~OrbsysMessageManager() = default;
  bool LinkDown() const;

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
};
