/*
 * Runs the client end of a framed local-socket link, with one ring for requests and one for
 * replies. Start connects the socket and launches a reader, a writer and a dispatcher thread.
 * SendCommand and its relatives build frames and push them for the writer; the reader fills the
 * receive ring, and the dispatcher parses one frame at a time, runs the user callback and then
 * clears the record. Reply data is therefore shared state with a short life, while the certified
 * flag, the income mode and the card slot outlast the callback. Shutdown queues a closing request,
 * joins the threads and frees the pipe.
 */
#include "arcade/net/orbsys_client.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <poll.h>
#include <unistd.h>

#include "arcade/net/cp932.h"
#include "platform/pipe/local_socket.h"

using namespace orbsys;

namespace {

std::atomic<OrbsysClient*> g_client{nullptr};

constexpr const char* kEmptyText = "----";
constexpr const char* kPipeName = "orbsys_games";
constexpr const char* kSocketSetting = "STRIVALON_SERVICE_SOCKET";
constexpr int kBusyWaitMs = 2000;
constexpr int kIdleWaitMs = 50;

void setText(char* dst, const char* text) {
  std::strncpy(dst, text, OrbsysClient::kTextSize - 1);
  dst[OrbsysClient::kTextSize - 1] = 0;
}

// Copies a fixed text area of the peer and terminates it.
void copyText(char* dst, const uint8_t* src, size_t area) {
  // dst must hold area + 1 bytes: the 32-byte address goes into a char[33], the 16-byte minutes
  // into a char[17].
  std::memcpy(dst, src, area);
  dst[area] = 0;
}

// Text areas of the status block and of the adapter record end in a NUL, so
// readers of a malformed record never run past an area.
void terminateCertTexts(uint8_t* block) {
  for (size_t end : {certblock::kShopAddress, certblock::kTicket, certblock::kPrefecture, kCertStatusSize})
    block[end - 1] = 0;
}

void terminateAdapterTexts(uint8_t* record) {
  for (size_t at = adapter::kGateway; at + adapter::kTextSize <= kAdapterRecordSize; at += adapter::kTextSize)
    record[at + adapter::kTextSize - 1] = 0;
}

bool isCardCode(uint32_t code) {
  return code == LCOMMAND_CARD_SELECT_REQUEST || code == LCOMMAND_CARD_INSERT_REQUEST ||
         code == LCOMMAND_CARD_UPDATE_REQUEST || code == LCOMMAND_CARD_REISSUE_TEST_REQUEST ||
         code == LCOMMAND_CARD_REISSUE_REQUEST;
}

// Requests whose payload starts with a card id, which lets SendCommand copy it from offset 0. The
// range test relies on the codes from takeover to played list being numbered without a foreign
// code between them.
bool cardIdCarrier(uint32_t code) {
  return isCardCode(code) || code == LCOMMAND_CARD_BUYS_ITEM_REQUEST ||
         (code >= LCOMMAND_CARD_TAKEOVER_REQUEST && code <= LCOMMAND_CARD_PLAYED_LIST_REQUEST);
}

}  // namespace

OrbsysClient::OrbsysClient(OrbsysCallback callback) : callback_(callback), hasCallback_(callback != nullptr) {
  std::memset(requestBuffer_, 0, sizeof requestBuffer_);
  std::memset(lastCardId_, 0, sizeof lastCardId_);
  std::memset(emptyArea_, 0, sizeof emptyArea_);
  // Records has no initialisers of its own, so this gives its plain members their idle values,
  // such as -1 for counts not yet received. The idle card and ranking references point into
  // emptyArea_, which is why that is zeroed as well.
  ClearAll();
  setText(networkErrorText_, kEmptyText);
  setText(cardErrorText_, kEmptyText);
  setText(rankingErrorText_, kEmptyText);
  setText(systemErrorText_, kEmptyText);
}

OrbsysClient::~OrbsysClient() { Shutdown(); }

OrbsysClient* OrbsysClient::Instance() { return g_client.load(); }
void OrbsysClient::SetInstance(OrbsysClient* client) { g_client.store(client); }

void OrbsysClient::ClearAll() {
  for (int kind : {1, 2, 4, 7, 14, 15, 16, 17, 18, 19, 20, 22, 34, 35, 37, 38, 255}) ClearReply(kind);
}

bool OrbsysClient::Connected() const { return !pipes_.empty() && pipes_[0]->connected.load(); }

// Runs on the calling thread: the dispatcher for replies and link loss, but the requester's own
// thread for a refused command or a failed Start.
void OrbsysClient::Callback(int kind) {
  if (callback_) callback_(certified_.load(), kind, 0);
}

void OrbsysClient::ReportFailure(int systemError) {
  systemErrorCode_ = systemError;
  GetErrorText(4, systemErrorText_, systemError);
  Callback(255);
  systemErrorCode_ = 0;
  setText(systemErrorText_, kEmptyText);
}

int OrbsysClient::Start() {
  std::string path = platform::pipe::socketPath(kSocketSetting, kPipeName);
  int fd = platform::pipe::connectTo(path, kBusyWaitMs);
  if (fd < 0) {
    lastPipeError_ = -fd;
    ReportFailure(-fd);
    return 0;
  }
  int wake = platform::pipe::makeWakeFd();
  if (wake < 0) {
    // errno is saved before close, which may overwrite it.
    int e = errno;
    close(fd);
    ReportFailure(e);
    return 0;
  }
  Pipe* p = new Pipe;
  p->fd = fd;
  p->wakeFd = wake;
  p->connected = true;
  pipes_.push_back(p);
  pipeStop_ = false;
  try {
    p->reader = std::thread(&OrbsysClient::ReaderLoop, this, p);
    p->writer = std::thread(&OrbsysClient::WriterLoop, this, p);
    dispatcherStop_ = false;
    dispatcher_ = std::thread(&OrbsysClient::DispatcherLoop, this);
  } catch (const std::system_error& e) {
    // If a thread cannot be created, the ones already running still use the pipe, so they are
    // stopped and joined before the failure is reported. The dispatcher is created last and is
    // never among them. The Pipe stays in pipes_ until Shutdown deletes it.
    ClosePipes();
    ReportFailure(e.code().value());
    return 0;
  }

  uint8_t start[kClientStartSize];
  std::memset(start, 0, sizeof start);
  putU32(start, static_cast<uint32_t>(getpid()));
  char exe[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", exe, PATH_MAX);
  // readlink adds no terminator. The block is zeroed and the copy is capped one byte short of the
  // field, so the path ends in a NUL even when it is cut.
  if (n > 0) {
    size_t keep = Utf8CutLength(exe, static_cast<size_t>(n), kProgramPathSize - 1);
    std::memcpy(start + 4, exe, keep);
  }
  std::memcpy(start + kVersionOffset, kLibraryVersion, std::strlen(kLibraryVersion));
  int a = SendCommand(LCOMMAND_CLIENT_START, start, sizeof start);
  int b = SendCommand(LCOMMAND_CONNECT_REQUEST, nullptr, 0);
  return a == 1 && b == 1 ? 1 : 0;
}

void OrbsysClient::ClosePipes() {
  // The flag goes up before the wakes, so a thread roused from a wait without time limit finds it
  // set and leaves.
  pipeStop_ = true;
  for (Pipe* p : pipes_) platform::pipe::signalWakeFd(p->wakeFd);
  sendRing_.Wake();
  recvRing_.Wake();
  for (Pipe* p : pipes_) {
    if (p->reader.joinable()) p->reader.join();
    if (p->writer.joinable()) p->writer.join();
    // Cleared only after the joins, because the writer's last flush runs while connected is true.
    // The descriptors also have to outlive both threads, and setting them to -1 keeps a second
    // call from closing them again.
    p->connected = false;
    if (p->fd >= 0) close(p->fd);
    if (p->wakeFd >= 0) close(p->wakeFd);
    p->fd = p->wakeFd = -1;
  }
}

void OrbsysClient::Shutdown() {
  if (pipes_.empty() && !dispatcher_.joinable()) return;
  {
    std::lock_guard<std::mutex> g(requestMutex_);
    std::memset(requestBuffer_, 0, kHeaderSize);
    // The frame is pushed directly: SendCommand would lock requestMutex_, which is already held
    // here, a second time.
    putU32(requestBuffer_, LCOMMAND_CLIENT_END);
    if (Connected()) {
      std::lock_guard<std::mutex> s(sendLock_);
      sendRing_.Push(requestBuffer_, kHeaderSize);
    }
  }
  ClosePipes();
  dispatcherStop_ = true;
  recvRing_.Wake();
  if (dispatcher_.joinable()) dispatcher_.join();
  // Pipes are deleted after the dispatcher has been joined, since a callback on that thread can
  // reach Connected, which reads pipes_[0]. Shutdown must be called from outside those callbacks,
  // as it joins the thread they run on.
  for (Pipe* p : pipes_) delete p;
  pipes_.clear();
}

void OrbsysClient::ReaderLoop(Pipe* pipe) {
  std::vector<uint8_t> msg;
  platform::pipe::MessageReader in(kMaxMessage);
  int error = 0;
  while (!pipeStop_ && error == 0) {
    int w = platform::pipe::waitFd(pipe->fd, POLLIN, pipe->wakeFd, -1);
    if (pipeStop_ || w == 2) return;  // closing: the writer may still flush its last frames
    if (w < 0) {
      error = -w;
      break;
    }
    if (w == 0) continue;
    for (;;) {
      long n = in.receive(pipe->fd, msg);
      if (n == -EAGAIN) break;
      // Empty messages are dropped. A size above the cap breaks the link: the
      // reply it stands for is lost, and skipping up to 4 GiB would keep the
      // link silent for good.
      if (n == -ENODATA) continue;
      if (n <= 0) {
        error = n == 0 ? EPIPE : static_cast<int>(-n);
        break;
      }
      // A full ring holds the reader back (and the peer through the socket);
      // a reply is never dropped for lack of room.
      for (;;) {
        {
          std::lock_guard<std::mutex> g(recvLock_);
          // The lock is dropped between attempts so that the dispatcher can take frames out. The
          // retry uses the same msg, so a refused Push must leave it unmoved.
          if (recvRing_.Push(std::move(msg))) break;
        }
        if (pipeStop_) return;
        recvRing_.WaitNotFull(kIdleWaitMs);
      }
      msg = std::vector<uint8_t>();
    }
  }
  if (!pipeStop_) LinkBroken(pipe, error);
}

// Reader and writer can both fail on the same break; the exchange lets only the first of them
// raise linkLost_, so the user gets one notice.
void OrbsysClient::LinkBroken(Pipe* pipe, int error) {
  lastPipeError_ = error;
  // Frames read before the break are still handed over; then the link-down notice.
  if (pipe->connected.exchange(false)) linkLost_ = true;
  recvRing_.Wake();
}

void OrbsysClient::WriterLoop(Pipe* pipe) {
  std::vector<uint8_t> frame;
  platform::pipe::MessageWriter out(kMaxMessage);
  while (!pipeStop_) {
    bool got;
    {
      std::lock_guard<std::mutex> g(sendLock_);
      got = sendRing_.Take(frame);
    }
    if (!got) {
      sendRing_.WaitNotEmpty(kIdleWaitMs);
      continue;
    }
    int r = out.send(pipe->fd, frame.data(), frame.size());
    while (r == 0 && out.busy()) {
      // A message larger than the socket's buffer goes out in parts.
      int w = platform::pipe::waitFd(pipe->fd, POLLOUT, pipe->wakeFd, -1);
      // A stop can leave the message half sent. out.busy() then stays true and the flush loop at
      // the end is not entered, so no new frame starts inside the unfinished one.
      if (w == 2 || pipeStop_) break;
      if (w < 0) {
        r = w;
        break;
      }
      r = out.flush(pipe->fd);
      if (r == -EAGAIN) r = 0;
    }
    if (r != 0) {
      if (!pipeStop_) LinkBroken(pipe, -r);
      return;
    }
  }
  // Last frames (the closing request) go out when the peer has room for them.
  while (pipe->connected && !out.busy()) {
    bool got;
    {
      std::lock_guard<std::mutex> g(sendLock_);
      got = sendRing_.Take(frame);
    }
    // Nothing waits here: an empty ring, a failed send or a frame that does not fit at once ends
    // the flush, so a peer that stops reading cannot hold up closing.
    if (!got || out.send(pipe->fd, frame.data(), frame.size()) != 0) break;
  }
}

void OrbsysClient::DispatcherLoop() {
  std::vector<uint8_t> frame;
  while (!dispatcherStop_) {
    recvRing_.WaitNotEmpty(kIdleWaitMs);
    if (dispatcherStop_) break;
    // Held through the parse and the callback as well, so the reader cannot add frames meanwhile.
    // Between a failed Take and the linkLost_ test this means that no frame can enter the ring and
    // be overtaken by the link-down notice.
    std::lock_guard<std::mutex> g(recvLock_);
    if (!recvRing_.Take(frame)) {
      // Every frame read before a break has been handed over: tell the user.
      if (linkLost_.exchange(false) && !pipeStop_) ReportLinkDown();
      continue;
    }
    DispatchFrame(frame.data(), frame.size());
  }
}

void OrbsysClient::DispatchFrame(const uint8_t* frame, size_t size) {
  int kind = ParseReply(frame, size);
  // A malformed frame gives 0 and is dropped without a callback. The clear comes last so that
  // callback 3 still finds the record that callback 1 saw.
  if (kind == 0) return;
  Callback(kind);
  if (kind == 1) Callback(3);
  ClearReply(kind);
}

void OrbsysClient::ReportLinkDown() {
  rec_.networkErrorCode = kLinkDownError;
  GetErrorText(0, networkErrorText_, kLinkDownError);
  certified_ = 0;
  // No reply can come over the broken link, so the card slot is freed; otherwise later card
  // requests would keep getting 2.
  cardOutstanding_ = false;
  Callback(4);
  ClearReply(4);
}

int OrbsysClient::SendCommand(uint32_t code, const void* payload, size_t size) {
  std::unique_lock<std::mutex> g(requestMutex_);
  size_t need = requestPayloadSize(code);
  // requestPayloadSize yields SIZE_MAX for codes of variable length, which need a non-null
  // payload, 0 for codes that take none, and otherwise the exact size. A code with a fixed size of
  // 8, say, is refused with 7 bytes or a null pointer.
  bool bad = !isRequestCode(code) || (need == SIZE_MAX && !payload) ||
             (need != SIZE_MAX && need > 0 && (!payload || size != need)) || (need == 0 && size != 0) ||
             size > kMaxMessage - kHeaderSize;
  // Above the frame limit too: refused and reported; the link stays up.
  if (bad) {
    // Unlocked first so that the callback may send a request itself without blocking on
    // requestMutex_. No system error code is set for this kind 255.
    g.unlock();
    Callback(255);
    return 0;
  }
  std::vector<uint8_t> frame;
  if (need != SIZE_MAX && kHeaderSize + size < sizeof requestBuffer_) {
    // Fixed-size frames are laid out in the request buffer.
    std::memset(requestBuffer_, 0, kHeaderSize + size);
    putU32(requestBuffer_, code);
    putU32(requestBuffer_ + 4, static_cast<uint32_t>(size));
    if (size) std::memcpy(requestBuffer_ + kHeaderSize, payload, size);
    frame.assign(requestBuffer_, requestBuffer_ + kHeaderSize + size);
  } else {
    frame = makeFrame(code, payload, size);
  }
  if (cardIdCarrier(code) && size >= kCardIdSize) {
    std::lock_guard<std::mutex> c(cardFieldsMutex_);
    std::memcpy(lastCardId_, payload, kCardIdSize);
  }
  if (!Connected()) return 0;
  // requestMutex_ is taken before sendLock_ here as in Shutdown and SendBareRequest; keep that
  // order, or two threads can block each other.
  std::lock_guard<std::mutex> s(sendLock_);
  return sendRing_.Push(std::move(frame));
}

int OrbsysClient::SendCardRequest(uint32_t code, const std::vector<uint8_t>& payload) {
  bool expected = false;
  // Claims the single card slot in one atomic step, so two threads cannot both pass. A card reply,
  // an error or disconnect notice, a lost link or CancelCardRequest releases it.
  if (!cardOutstanding_.compare_exchange_strong(expected, true)) return 2;
  int r = SendCommand(code, payload.data(), payload.size());
  // A request that never reached the ring gets no reply, so its slot is freed at once. The caller
  // still gets 1; 2 is kept for a taken slot.
  if (r != 1) cardOutstanding_ = false;
  return 1;
}

int OrbsysClient::SendUploadConfigRequest(const uint8_t* block, size_t size) {
  if (!block || size < 8) return 0;
  int r = SendCommand(LCOMMAND_UPLOAD_CONFIG_REQUEST, block, size);
  // Past the check above, only a block over the frame limit gives 0; one dropped because the pipe
  // is down or the ring is full still gives 1.
  return r == 0 && size > kMaxMessage - kHeaderSize ? 0 : 1;
}

int OrbsysClient::SendSetIncomeModeRequest(int mode) {
  incomeMode_ = mode;
  uint8_t p[4];
  putU32(p, static_cast<uint32_t>(mode));
  SendCommand(LCOMMAND_SET_INCOME_MODE_REQUEST, p, sizeof p);
  return 1;
}

int OrbsysClient::SendBareRequest(uint32_t code) {
  std::lock_guard<std::mutex> g(requestMutex_);
  std::memset(requestBuffer_, 0, sizeof requestBuffer_);
  putU32(requestBuffer_, code);
  if (Connected()) {
    std::lock_guard<std::mutex> s(sendLock_);
    sendRing_.Push(requestBuffer_, kHeaderSize);
  }
  return 1;
}

int OrbsysClient::SendConnectRequest() { return SendBareRequest(LCOMMAND_CONNECT_REQUEST); }

void OrbsysClient::CopyCertStatus(void* out) {
  std::lock_guard<std::mutex> g(recordsMutex_);
  std::memcpy(out, rec_.certStatus, kCertStatusSize);
}

int OrbsysClient::ParseReply(const uint8_t* frame, size_t size) {
  if (!frame || size < kHeaderSize) return 0;
  uint32_t code = getU32(frame);
  uint32_t len = getU32(frame + 4);
  if (static_cast<size_t>(len) != size - kHeaderSize) return 0;
  int kind = replyKind(code);
  if (kind == 255) return 255;  // valid frame of an unknown code: nothing kept
  // Guarantees the fixed fields read below and keeps len - offset in fits from wrapping, so the
  // minimum must reach at least the offset used there. With len 20 and offset 16, an inner length
  // of 4 passes and 5 does not.
  if (len < replyMinPayload(code)) return 0;
  const uint8_t* p = frame + kHeaderSize;
  // Inner lengths must fit the frame.
  auto fits = [&](size_t offset, uint32_t inner) { return inner <= len - offset; };

  switch (code) {
    case SCOMMAND_NW_ERROR:
    case SCOMMAND_CERT_ERROR:
      rec_.networkErrorCode = getI32(p);
      GetErrorText(code == SCOMMAND_NW_ERROR ? 0 : 1, networkErrorText_, rec_.networkErrorCode);
      certified_ = 0;
      cardOutstanding_ = false;
      break;
    case SCOMMAND_SOON_MAINTENANCE_NOTICE:
      rec_.maintenanceFlag = getI32(p);
      copyText(rec_.maintenanceMinutes, p + 4, 16);
      break;
    case SCOMMAND_LINKLOCAL_MODE_NOTICE:
    case SCOMMAND_DISCONNECT_REPLY:
      certified_ = 0;
      cardOutstanding_ = false;
      break;
    case SCOMMAND_CERT_INIT_NOTICE: {
      uint32_t infoLen = getU32(p + 1152);
      // The length is tested before any field is stored, so a refused frame leaves the old record
      // intact.
      if (!fits(1156, infoLen)) return 0;
      {
        std::lock_guard<std::mutex> g(recordsMutex_);
        std::memcpy(rec_.certStatus, p, kCertStatusSize);
        terminateCertTexts(rec_.certStatus);
      }
      certWord_ = getU32(p);
      std::memcpy(rec_.certData, p + kCertStatusSize, kCertDataSize);
      rec_.certData[kCertDataSize - 1] = 0;
      rec_.certDataValid = 1;
      rec_.gameServerInfo.assign(p + 1156, p + 1156 + infoLen);
      rec_.gameServerInfo.push_back(0);
      certified_ = 1;
      break;
    }
    case SCOMMAND_CERT_REGULAR_NOTICE: {
      std::lock_guard<std::mutex> g(recordsMutex_);
      std::memcpy(rec_.certStatus, p, kCertStatusSize);
      terminateCertTexts(rec_.certStatus);
      certWord_ = getU32(p);
      certified_ = 1;
      break;
    }
    case SCOMMAND_EFFECTIVE_EVENT_NOTICE:
    case SCOMMAND_INEFFECTIVE_EVENT_NOTICE: {
      uint32_t n = getU32(p);
      if (!fits(4, n)) return 0;
      rec_.events.assign(p + 4, p + 4 + n);
      // The division drops an incomplete last entry: two full entries and a few stray bytes count
      // as 2.
      rec_.eventCount = static_cast<int32_t>(n / kEventEntrySize);
      break;
    }
    case SCOMMAND_CARD_SELECT_REPLY:
    case SCOMMAND_CARD_INSERT_REPLY:
    case SCOMMAND_CARD_UPDATE_REPLY:
    case SCOMMAND_CARD_BUYS_ITEM_REPLY:
    case SCOMMAND_CARD_TAKEOVER_REPLY:
    case SCOMMAND_CARD_DECREASE_REPLY:
    case SCOMMAND_CARD_REISSUE_TEST_REPLY:
    case SCOMMAND_CARD_REISSUE_REPLY:
    case SCOMMAND_CARD_PLAYED_LIST_REPLY: {
      uint32_t n = getU32(p + 12);
      if (!fits(16, n)) return 0;
      rec_.cardResult = getI32(p);
      rec_.cardDataBytes.assign(p + 16, p + 16 + n);
      // The extra NUL is not counted in the length below. It is appended before the data pointer
      // is taken, since push_back may move the bytes.
      rec_.cardDataBytes.push_back(0);
      rec_.card = {getI32(p + 4), getI32(p + 8), static_cast<int32_t>(n), rec_.cardDataBytes.data()};
      GetErrorText(2, cardErrorText_, rec_.cardResult);
      cardOutstanding_ = false;
      break;
    }
    case SCOMMAND_RANKING_DATA_REPLY: {
      uint32_t n = getU32(p + 4);
      if (!fits(8, n)) return 0;
      rec_.rankingResult = getI32(p);
      rec_.rankingData.assign(p + 8, p + 8 + n);
      rec_.rankingData.push_back(0);
      rec_.ranking = {static_cast<int32_t>(n), rec_.rankingData.data()};
      GetErrorText(3, rankingErrorText_, rec_.rankingResult);
      break;
    }
    case SCOMMAND_LOCALNW_INFO_NOTICE: {
      uint32_t n = getU32(p + 4);
      if (!fits(8, n)) return 0;
      rec_.localNetwork.assign(p + 8, p + 8 + n);
      rec_.localNetworkCount = static_cast<int32_t>(n / kLocalNwEntrySize);
      break;
    }
    case SCOMMAND_GLOBALADDR_REPLY:
      rec_.globalAddressResult = getI32(p);
      rec_.globalAddressValue = getI32(p + 4);
      copyText(rec_.globalAddress, p + 8, 32);
      break;
    case SCOMMAND_ECHO_REPLY:
      std::memcpy(rec_.echo, p, kEchoSize);
      break;
    case SCOMMAND_ADAPTER_INFO_REPLY:
      rec_.adapterResult = getI32(p);
      std::memcpy(rec_.adapterRecord, p + 4, kAdapterRecordSize);
      terminateAdapterTexts(rec_.adapterRecord);
      break;
    case SCOMMAND_SERVICE_VERSION_REPLY:
      copyText(rec_.serviceVersion, p, 32);
      rec_.serviceVersionFlag = p[32];
      break;
    case SCOMMAND_HTTPACCESS_START:
      rec_.httpStart = getI32(p);
      break;
    case SCOMMAND_HTTPACCESS_REPLY: {
      uint32_t n = getU32(p + 1040);
      if (!fits(1044, n)) return 0;
      copyText(rec_.httpText, p, 1024);
      rec_.httpValues[0] = getI32(p + 1028);
      rec_.httpResult = getI32(p + 1032);
      rec_.httpValues[1] = getI32(p + 1036);
      rec_.httpData.assign(p + 1044, p + 1044 + n);
      break;
    }
    case SCOMMAND_UPLOAD_CONFIG_REPLY:
      rec_.uploadResult = getI32(p);
      break;
    case SCOMMAND_INCOME_STATUS_REPLY:
      rec_.incomeStatus[0] = getI32(p);
      rec_.incomeStatus[1] = getI32(p + 4);
      break;
    default:
      break;  // notices and replies that carry nothing kept
  }
  return kind;
}

void OrbsysClient::ClearReply(int kind) {
  switch (kind) {
    case 1: {
      std::lock_guard<std::mutex> g(recordsMutex_);
      std::memset(rec_.certStatus, 0, sizeof rec_.certStatus);
      std::memset(rec_.certData, 0, sizeof rec_.certData);
      // -1 tells a missing record apart from a received one, as with the event and local network
      // counts, where 0 is a valid count.
      rec_.certDataValid = -1;
      rec_.gameServerInfo.clear();
      break;
    }
    case 2: {
      std::lock_guard<std::mutex> g(recordsMutex_);
      std::memset(rec_.certStatus, 0, sizeof rec_.certStatus);
      break;
    }
    case 4:
    case 5:
      rec_.networkErrorCode = 0;
      setText(networkErrorText_, kEmptyText);
      break;
    case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 33: case 36:
      rec_.cardResult = 0;
      rec_.cardDataBytes.clear();
      // cardDataBytes was just emptied, so the reference moves to the zeroed area with length 0; a
      // reader outside a callback then still gets a valid pointer.
      rec_.card = {0, 0, 0, emptyArea_};
      setText(cardErrorText_, kEmptyText);
      break;
    case 14:
      std::memset(rec_.serviceVersion, 0, sizeof rec_.serviceVersion);
      rec_.serviceVersionFlag = 0;
      break;
    case 15:
      rec_.rankingResult = 0;
      rec_.rankingData.clear();
      rec_.ranking = {0, emptyArea_};
      setText(rankingErrorText_, kEmptyText);
      break;
    case 16:
      rec_.localNetwork.clear();
      rec_.localNetworkCount = -1;
      break;
    case 17:
      rec_.globalAddressResult = 0;
      rec_.globalAddressValue = 0;
      std::memset(rec_.globalAddress, 0, sizeof rec_.globalAddress);
      break;
    case 18:
      std::memset(rec_.echo, 0, sizeof rec_.echo);
      break;
    case 19:
      rec_.maintenanceFlag = 0;
      std::memset(rec_.maintenanceMinutes, 0, sizeof rec_.maintenanceMinutes);
      break;
    case 20:
      rec_.adapterResult = 0;
      std::memset(rec_.adapterRecord, 0, sizeof rec_.adapterRecord);
      break;
    case 22:
    case 29:
      rec_.events.clear();
      rec_.eventCount = -1;
      break;
    case 34:
      rec_.httpStart = 0;
      break;
    case 35:
      rec_.httpResult = -1;
      std::memset(rec_.httpText, 0, sizeof rec_.httpText);
      rec_.httpValues[0] = rec_.httpValues[1] = 0;
      rec_.httpData.clear();
      break;
    case 37:
      rec_.uploadResult = 0;
      break;
    case 38:
      rec_.incomeStatus[0] = rec_.incomeStatus[1] = 0;
      break;
    default:
      systemErrorCode_ = 0;
      setText(systemErrorText_, kEmptyText);
      break;
  }
}
