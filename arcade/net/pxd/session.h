// A card's session: the lock of a card to one cabinet while it plays.
#pragma once
#include <cstdint>

#include "arcade/net/pxd/model.h"

namespace PXD {
namespace Session {

class CSession : public Model::CModel {
 public:
  CSession();
  void Clear() override;
  void SetMacAddr(const char* text);
  void SetSessionId(const char* text);
  void SetExpires(int32_t v) { expires_ = v; }
  void SetPlayerId(int32_t v) { playerId_ = v; }
  const char* GetMacAddr() const { return macAddr_; }
  const char* GetSessionId() const { return sessionId_; }
  int32_t GetExpires() const { return expires_; }
  int32_t GetPlayerId() const { return playerId_; }
  // Card id, MAC address and session id set and expires not 0.
  bool IsValid() const;

 private:
  char macAddr_[65];
  char sessionId_[33];
  int32_t expires_;
  int32_t playerId_;
};

}  // namespace Session

Session::CSession* NewSession();

}  // namespace PXD
