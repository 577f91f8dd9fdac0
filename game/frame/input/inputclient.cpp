/*
 * Keeps the sessions whose streams supply the input words and carries out control messages. A
 * local client begins with one empty stream that grows as InputWord messages arrive, while a
 * replay client loads its streams whole in the constructor and drops such messages. Other messages
 * to either client go through runControl to the callbacks in controlActions(). One shared pointer
 * holds the current client.
 */
#include "game/frame/input/inputclient.h"

#include "game/frame/input/inputio.h"
#include "game/frame/input/replay.h"

#include <stdexcept>

namespace strivalon {

namespace {

std::shared_ptr<IInputClient> g_client;

void runControl(const ControlMessage& m) {
  ControlActions& a = controlActions();
  switch (m.code) {
    case ControlMessage::ToTitle:
      if (a.returnToTitle) a.returnToTitle();
      break;
    case ControlMessage::Pause:
      if (a.pause) a.pause();
      break;
    case ControlMessage::ResetTimers:
      if (a.resetPanelTimers) a.resetPanelTimers();
      break;
    default:
      break;
  }
}

// True when at least `bytes` more bytes follow in the stream; reads ahead and
// comes back to where it was.
bool streamHolds(gzFile in, uint64_t bytes) {
  // The bytes are counted by decompressing and discarding them until enough are seen or the data
  // ends. The final seek must succeed too, because the caller goes on reading from the old offset.
  const z_off_t here = gztell(in);
  if (here < 0) return false;
  char buf[16384];
  uint64_t seen = 0;
  int n;
  while (seen < bytes && (n = gzread(in, buf, sizeof buf)) > 0) seen += static_cast<uint64_t>(n);
  return gzseek(in, here, SEEK_SET) == here && seen >= bytes;
}

}  // namespace

ControlActions& controlActions() {
  static ControlActions actions;
  return actions;
}

InputClientLocal::InputClientLocal(const std::string& name) {
  sessions.push_back(RefPtr<Session>(new Session(0, name, new InputStream)));
}

IInputClient::Session* InputClientLocal::getSession(int32_t i) {
  // i counts non-null entries, not Session::index, so a null slot shifts the later ones down; a
  // negative i never matches and throws as well.
  int32_t seen = 0;
  for (const RefPtr<Session>& s : sessions) {
    if (!s) continue;
    if (seen == i) return s.get();
    ++seen;
  }
  throw std::runtime_error("InputClientIP::getSession()");
}

void InputClientLocal::postMessage(const ControlMessage& m) {
  // The value is cut to its low 16 bits, and a word for an index that no session has is dropped
  // silently.
  if (m.code == ControlMessage::InputWord) {
    for (const RefPtr<Session>& s : sessions)
      if (s && s->index == m.session && s->stream) s->stream->push(static_cast<uint16_t>(m.value));
    return;
  }
  runControl(m);
}

InputClientReplay::InputClientReplay(gzFile in) {
  int32_t count = 0;
  if (!readInt32(in, count) || count < 0) throw std::runtime_error(kReplayFormatError);
  // A session takes at least its name length and word count (8 bytes): a count
  // the data cannot hold fails before any session is made.
  if (!streamHolds(in, static_cast<uint64_t>(count) * 8)) throw std::runtime_error(kReplayFormatError);
  for (int32_t i = 0; i < count; ++i) {
    int32_t len = 0;
    // The length is checked before the string is sized, so a corrupt field cannot ask for a huge
    // or negative allocation.
    if (!readInt32(in, len) || len < 0 || len > kReplayMaxName) throw std::runtime_error(kReplayFormatError);
    std::string name(static_cast<size_t>(len), '\0');
    if (len > 0 && gzread(in, &name[0], static_cast<unsigned>(len)) != len) throw std::runtime_error(kReplayFormatError);
    RefPtr<InputStream> stream(new InputStream);
    if (!stream->load(in)) throw std::runtime_error(kReplayFormatError);
    // The first session alone sets the length; with a count of 0 it stays 0.
    if (i == 0) totalFrames = static_cast<int32_t>(stream->getWords().size());
    sessions.push_back(RefPtr<Session>(new Session(i, name, stream.get())));
  }
}

IInputClient::Session* InputClientReplay::getSession(int32_t i) {
  if (i < 0 || static_cast<size_t>(i) >= sessions.size()) return nullptr;
  return sessions[static_cast<size_t>(i)].get();
}

void InputClientReplay::postMessage(const ControlMessage& m) {
  if (m.code == ControlMessage::InputWord) return;
  runControl(m);
}

std::shared_ptr<IInputClient> getInputClient() { return g_client; }
void setInputClient(std::shared_ptr<IInputClient> client) { g_client = std::move(client); }
void resetInputClient() { g_client.reset(); }

}  // namespace strivalon
