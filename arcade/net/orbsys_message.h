// Messages to the network service, queued by the message manager and sent one
// at a time; each waits at the head of the queue until the callback of its kind.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arcade/net/orbsys.h"

class OrbsysMessageManager;

// A card id as the protocol carries it: 16 printable ASCII characters, no space.
bool IsCardIdText(const char* text);

class OrbsysMessage {
 public:
  explicit OrbsysMessage(int kind = 0) : kind(kind), sent(0) {}
  virtual ~OrbsysMessage() = default;
  // Told of the reply (or a forced completion with kind 4).
  virtual void OnReply(int kind);
  // 1 when accepted or nothing to do; the base returns 1.
  virtual int Send(int kind);

  // Sends at most once: entry points of the send table (14, 17, 20, 39)
  // directly, other kinds through Send.
  int SendOnce();

  static std::shared_ptr<OrbsysMessage> Create(int kind);

  int kind;
  uint8_t sent;
};

typedef std::shared_ptr<OrbsysMessage> OrbsysMessagePtr;

class OrbsysMessageInit : public OrbsysMessage {
 public:
  OrbsysMessageInit(OrbsysCallback callback, OrbsysMessageManager* manager, bool restart)
      : OrbsysMessage(1), callback_(callback), manager_(manager), restart_(restart) {}
  void OnReply(int kind) override;
  int Send(int kind) override;
  // A first start (not a restart): the manager starts the library itself,
  // outside its lock.
  bool StartsLibrary() const { return !restart_; }
  OrbsysCallback callback() const { return callback_; }

 private:
  OrbsysCallback callback_;
  OrbsysMessageManager* manager_;
  bool restart_;
};

class OrbsysMessageForUploadConfig : public OrbsysMessage {
 public:
  OrbsysMessageForUploadConfig() : OrbsysMessage(37) {}
  static std::shared_ptr<OrbsysMessageForUploadConfig> Create();
  // Reads the whole file; false when it cannot be opened.
  bool ReadFile(const char* path);
  void SetImage(const void* data, size_t size);
  int Send(int kind) override;
  void OnReply(int kind) override;
  bool IsDone() const { return done_.load(); }
  size_t Size() const { return image_.size(); }

 private:
  std::vector<uint8_t> image_;
  std::atomic<bool> done_{false};
};

class OrbsysMessageForPlayStatus : public OrbsysMessage,
                                   public std::enable_shared_from_this<OrbsysMessageForPlayStatus> {
 public:
  OrbsysMessageForPlayStatus() : OrbsysMessage(0) {}
  // Stores phase and text and queues the message; the base only drops `self`.
  virtual void Post(std::shared_ptr<OrbsysMessageForPlayStatus> self, int phase, const char* text);
  void PostStart(const char* text = nullptr) { Post(shared_from_this(), 0, text); }
  void PostEnd(const char* text = nullptr) { Post(shared_from_this(), 1, text); }
  void PostContinue(const char* text = nullptr) { Post(shared_from_this(), 2, text); }
  int GetPhase() const { return phase_; }
  const std::string& GetText() const { return text_; }

 protected:
  void Store(int phase, const char* text);
  const char* TextOrNone() const { return text_.empty() ? nullptr : text_.c_str(); }
  int phase_ = 0;
  std::string text_;
};

class OrbsysMessageForGameStatus : public OrbsysMessageForPlayStatus {
 public:
  static std::shared_ptr<OrbsysMessageForGameStatus> Create();
  void Post(std::shared_ptr<OrbsysMessageForPlayStatus> self, int phase, const char* text) override;
  int Send(int kind) override;
};

class OrbsysMessageForIncomeStatus : public OrbsysMessageForPlayStatus {
 public:
  static std::shared_ptr<OrbsysMessageForIncomeStatus> Create();
  void Post(std::shared_ptr<OrbsysMessageForPlayStatus> self, int phase, const char* text) override;
  int Send(int kind) override;
  // Stores the card id (none: no card) and sets the count to 0.
  void SetCardId(const char* cardId);
  void SetCount(int count) { count_ = count; }
  bool HasCard() const { return hasCard_; }

 private:
  bool hasCard_ = false;
  std::string cardId_;
  int count_ = 0;
};
