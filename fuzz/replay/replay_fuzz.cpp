// Replay files: the raw input is the file (gzip, or plain bytes, which zlib
// reads as they are). Opening and listing must agree on what they both read.
#include "game/frame/input/inputclient.h"
#include "game/frame/input/replay.h"

#include "fuzz/common/fuzz_files.h"

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace strivalon;
  const std::string path = fuzzfiles::dir() + "/replay.dat";
  if (!fuzzfiles::write(path, data, size)) return 0;
  ReplayInfo info;
  const bool listed = readReplayInfo(path, info);
  ReplayHeader header;
  std::shared_ptr<InputClientReplay> client;
  try {
    client = openReplay(path, header);
  } catch (const std::runtime_error&) {
  }
  if (client) {
    // Whatever opens for playing also lists, with the same first session.
    if (!listed || info.header.seed != header.seed || info.sessionCount != client->getSessionCount()) std::abort();
    if (client->getSessionCount() > 0) {
      IInputClient::Session* s = client->getSession(0);
      if (!s || s->name != info.firstName || static_cast<int32_t>(s->stream->getWords().size()) != info.firstWords)
        std::abort();
      for (int i = 0; i < 4; ++i) s->stream->next();
    }
  }
  return 0;
}
