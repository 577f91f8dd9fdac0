// Card requests to the network service: card, card detail, session start and
// end (kind 7), insert (8), name update (9), reissue test (12) and reissue (13).
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "arcade/net/orbsys_message.h"

class OrbsysCardMessage : public OrbsysMessage {
 public:
  enum Result {
    kNew = 0,
    kDone = 1,
    kWaiting = 2,
    kNotRegistered = 3,
    kNoReissue = 4,
    kSessionGranted = 5,
    kSessionRefused = 6,
    kServerError = -98,
    kNetworkError = -99,
    kNotAvailable = -100,
  };

  static std::shared_ptr<OrbsysCardMessage> Create();

  // Each stores the card id, sets the result to waiting and queues the message.
  static void PostCard(const std::shared_ptr<OrbsysCardMessage>& m, const char* cardId, int handle);
  static void PostCardDetail(const std::shared_ptr<OrbsysCardMessage>& m, const char* cardId, int handle);
  static void PostSessionStart(const std::shared_ptr<OrbsysCardMessage>& m, const char* cardId, int value);
  static void PostUnlock(const std::shared_ptr<OrbsysCardMessage>& m, const char* cardId, int value);
  static void PostInsert(const std::shared_ptr<OrbsysCardMessage>& m, const char* cardId, int handle);
  static void PostUpdate(const std::shared_ptr<OrbsysCardMessage>& m, const char* cardId, const char* name);
  static void PostReissueTest(const std::shared_ptr<OrbsysCardMessage>& m, const char* cardId);
  static void PostReissue(const std::shared_ptr<OrbsysCardMessage>& m, const char* cardId);
  // The manager's unlock hook: a new message posting request 402.
  static void UnlockHook(const char* cardId, int value);
  // Installs UnlockHook on the message manager.
  static void InstallUnlockHook();

  // The result for a card result code that is not a success.
  static int MapError(int cardResult);

  int Send(int kind) override;
  void OnReply(int kind) override;

  int GetResult() const { return result_.load(std::memory_order_acquire); }
  int GetRequest() const { return request_; }
  // Read once the result is no longer waiting.
  std::string GetText() const;
  std::map<int32_t, int32_t> GetScoreRanks() const;

 private:
  void Post(const std::shared_ptr<OrbsysCardMessage>& self, int kind, int request, const char* cardId);
  void SetResult(int r) { result_.store(r, std::memory_order_release); }

  std::string cardId_;
  int handle_ = 0;
  int sessionValue_ = 0;
  int request_ = 0;
  mutable std::mutex dataLock_;  // text and ranks: written on the dispatcher thread
  std::string text_;
  std::string reply_;
  std::map<int32_t, int32_t> scoreRanks_;
  std::atomic<int> result_{kNew};
};
typedef std::shared_ptr<OrbsysCardMessage> OrbsysCardMessagePtr;
