// Bytes of the service pipe as the client reads them: size-framed messages,
// each decoded as a reply frame by the client and handed to the message
// manager's callback, with a queue as a running game has one; then the link
// breaks.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "arcade/net/orbsys_client.h"
#include "arcade/net/orbsys_message.h"
#include "arcade/net/orbsys_message_manager.h"
#include "arcade/net/orbsys_protocol.h"
#include "platform/pipe/local_socket.h"

namespace {

void unlockHook(const char* cardId, int) {
  // Only a well-formed card id may reach the unlock request.
  if (!cardId || std::strlen(cardId) != orbsys::kCardIdSize) std::abort();
}

OrbsysClient* setUp() {
  OrbsysLinkSettings s;
  s.ticker = false;  // no thread of its own; time-outs are not fuzzed here
  OrbsysMessageManager::SetLinkSettings(s);
  OrbsysClient* c = new OrbsysClient(&OrbsysMessageManager::CallbackEntry);
  OrbsysClient::SetInstance(c);
  OrbsysMessageManager::SetCardUnlockHook(unlockHook);
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static OrbsysClient* client = setUp();
  OrbsysMessageManager* m = OrbsysMessageManager::GetInstance();
  m->Reset();
  // The init message waits for certification (already started), status
  // requests and a game status behind it.
  auto init = std::make_shared<OrbsysMessageInit>(&OrbsysMessageManager::CallbackEntry, m, false);
  init->sent = 1;
  m->AddMessage(init);
  m->SetState(OrbsysMessageManager::kConnecting);
  m->PostStatusRequests();
  m->PostIncomeModeRequest();
  auto game = OrbsysMessageForGameStatus::Create();
  game->PostStart("fuzz");

  platform::pipe::MessageAssembler in(orbsys::kMaxMessage);
  in.push(data, size);
  std::vector<uint8_t> frame;
  for (int r; (r = in.next(frame)) != 0;)
    if (r == 1) client->DispatchFrame(frame.data(), frame.size());
  client->ReportLinkDown();

  int minutes = m->GetMaintenanceMinutes();
  if (minutes < 0 || minutes > OrbsysMessageManager::kMaxMaintenanceMinutes) std::abort();
  if (m->QueueSize() > OrbsysLinkSettings().queueLimit) std::abort();
  m->Reset();
  return 0;
}
