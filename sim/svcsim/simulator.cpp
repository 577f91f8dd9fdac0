#include "sim/svcsim/simulator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "arcade/net/orbsys_protocol.h"
#include "platform/pipe/local_socket.h"

namespace svcsim {

using namespace orbsys;
using Clock = std::chrono::steady_clock;

namespace {

void putText(std::vector<uint8_t>& v, size_t offset, size_t area, const char* text) {
  size_t n = std::min(std::strlen(text), area - 1);
  std::memcpy(&v[offset], text, n);
}

std::vector<uint8_t> u32s(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> v;
  for (uint32_t x : values) appendU32(v, x);
  return v;
}

std::string cardIdOf(const std::vector<uint8_t>& p) {
  if (p.size() < kCardIdSize) return std::string();
  return std::string(reinterpret_cast<const char*>(p.data()), strnlen(reinterpret_cast<const char*>(p.data()), kCardIdSize));
}

// Text of a {length, text} pair at `offset`, bounded by the payload.
std::string textAt(const std::vector<uint8_t>& p, size_t offset) {
  if (p.size() < offset + 4) return std::string();
  uint32_t n = getU32(&p[offset]);
  size_t avail = p.size() - offset - 4;
  if (n > avail) n = static_cast<uint32_t>(avail);
  const char* s = reinterpret_cast<const char*>(&p[offset + 4]);
  return std::string(s, strnlen(s, n));
}

const char* rankingPath(uint32_t kind) {
  switch (kind) {
    case 4144: return "pcol1_score_rank";
    case 4242: return "w_pcol1_score_rank";
    case 4241: return "m_pcol1_score_rank";
    case 4243: return "t_pcol1_score_rank";
    case 4245: return "w_t_pcol1_score_rank";
    case 4244: return "m_t_pcol1_score_rank";
    default: return nullptr;
  }
}

std::string xmlText(const pugi::xml_document& doc) {
  std::ostringstream s;
  doc.save(s, "", pugi::format_raw);
  return s.str();
}

template <typename T>
void child(pugi::xml_node parent, const char* name, T value) {
  parent.append_child(name).text().set(value);
}

void child(pugi::xml_node parent, const char* name, const std::string& value) {
  parent.append_child(name).text().set(value.c_str());
}

void child(pugi::xml_node parent, const char* name, int64_t value) {
  parent.append_child(name).text().set(std::to_string(value).c_str());
}

}  // namespace

std::string MaskCardId(const uint8_t* field, size_t size) {
  size_t n = strnlen(reinterpret_cast<const char*>(field), size);
  std::string s(reinterpret_cast<const char*>(field), n);
  for (size_t i = 0; i + 4 < s.size(); ++i) s[i] = '*';
  return s;
}

const char* CodeName(uint32_t code) {
  static const char* requests[] = {
      "CLIENT_START", "CONNECT_REQUEST", "DISCONNECT_REQUEST", "GAME_START_REQUEST", "GAME_END_REQUEST",
      "GAME_END_CONTINUE", "EVENT_DOWNLOAD_REQUEST", "EVENT_REQUEST_REQUEST", "CARD_SELECT_REQUEST",
      "CARD_INSERT_REQUEST", "CARD_UPDATE_REQUEST", "CARD_BUYS_ITEM_REQUEST", "CARD_TAKEOVER_REQUEST",
      "CARD_FORCE_TAKEOVER_REQUEST", "CARD_DECREASE_REQUEST", "CARD_REISSUE_TEST_REQUEST",
      "CARD_REISSUE_REQUEST", "CARD_PLAYED_LIST_REQUEST", "RANKING_DATA_REQUEST", "LOCALNW_INFO_REQUEST",
      "GLOBALADDR_REQUEST", "ECHO_REQUEST", "ADAPTER_INFO_REQUEST", "SERVICE_VERSION_REQUEST",
      "DHCP_RENEW_REQUEST", "HTTPACCESS_GET_REQUEST", "HTTPACCESS_POST_REQUEST", "UPLOAD_CONFIG_REQUEST",
      "INCOME_START_REQUEST", "INCOME_END_REQUEST", "INCOME_CONTINUE_REQUEST", "SET_INCOME_MODE_REQUEST"};
  static const char* replies[] = {
      "NW_ERROR", "CERT_ERROR", "NWRECOVER_NOTICE", "SOON_MAINTENANCE_NOTICE", "LINKUP_NOTICE",
      "LINKLOCAL_MODE_NOTICE", "CERT_INIT_NOTICE", "CERT_REGULAR_NOTICE", "EFFECTIVE_EVENT_NOTICE",
      "INEFFECTIVE_EVENT_NOTICE", "DHCP_RENEW_START", "DHCP_COMPLETE_NOTICE", "CLIENT_START_REPLY",
      "CONNECT_REPLY", "DISCONNECT_REPLY", "GAME_STATUS_REPLY", "CARD_SELECT_REPLY", "CARD_INSERT_REPLY",
      "CARD_UPDATE_REPLY", "CARD_BUYS_ITEM_REPLY", "CARD_TAKEOVER_REPLY", "CARD_DECREASE_REPLY",
      "CARD_REISSUE_TEST_REPLY", "CARD_REISSUE_REPLY", "CARD_PLAYED_LIST_REPLY", "RANKING_DATA_REPLY",
      "LOCALNW_INFO_REPLY", "LOCALNW_INFO_NOTICE", "GLOBALADDR_REPLY", "ECHO_REPLY", "ADAPTER_INFO_REPLY",
      "SERVICE_VERSION_REPLY", "HTTPACCESS_START", "HTTPACCESS_REPLY", "UPLOAD_CONFIG_REPLY",
      "INCOME_STATUS_REPLY", "SET_INCOME_MODE_REPLY"};
  if (code >= 1 && code <= 32) return requests[code - 1];
  if (code == 255) return "CLIENT_END";
  if (code >= 257 && code <= 293) return replies[code - 257];
  if (code == 511) return "CLIENT_END";
  return "UNKNOWN";
}

Simulator::Simulator(Options options) : opt_(std::move(options)), gameServerInfo_(opt_.gameServerInfo) {
  CardRecord card;
  card.playerName = "SVCSIM";
  card.score = 12345;
  cards_["0000111122223333"] = card;
  std::vector<RankRecord> ranks;
  for (int i = 0; i < 10; ++i) {
    RankRecord r;
    r.id = i + 1;
    r.rank = i + 1;
    r.playerName = "RANK" + std::to_string(i + 1);
    r.cardId = "9999000011112" + std::to_string(100 + i);
    r.scoreI1 = 100000 - i * 1000;
    r.tenpoName = "SVCSIM SHOP";
    r.pref = "TOKYO";
    ranks.push_back(r);
  }
  ranking_ = ranks;
}

Simulator::~Simulator() { Stop(); }

void Simulator::Log(const std::string& line) {
  if (opt_.log)
    opt_.log(line);
  else
    std::fprintf(stderr, "svcsim: %s\n", line.c_str());
}

void Simulator::LogFrame(const char* dir, const std::vector<uint8_t>& b) {
  std::ostringstream s;
  s << dir << " ";
  if (b.size() < kHeaderSize) {
    s << "malformed message of " << b.size() << " bytes";
    Log(s.str());
    return;
  }
  uint32_t code = getU32(b.data());
  uint32_t len = getU32(b.data() + 4);
  s << code << " " << CodeName(code) << " len=" << len;
  if (len != b.size() - kHeaderSize) s << " (message " << b.size() << " bytes)";
  const uint8_t* p = b.data() + kHeaderSize;
  size_t n = b.size() - kHeaderSize;
  // Only harmless fields are shown; card ids are masked, payload texts left out.
  if (code == LCOMMAND_CLIENT_START && n >= kClientStartSize) {
    s << " pid=" << getU32(p) << " version=\""
      << std::string(reinterpret_cast<const char*>(p + kVersionOffset), strnlen(reinterpret_cast<const char*>(p + kVersionOffset), kVersionFieldSize)) << "\"";
  } else if (code >= LCOMMAND_CARD_SELECT_REQUEST && code <= LCOMMAND_CARD_PLAYED_LIST_REQUEST && n >= kCardIdSize) {
    s << " card=" << MaskCardId(p, kCardIdSize);
    if (code == LCOMMAND_CARD_SELECT_REQUEST && n >= 20) s << " request=" << getU32(p + 16);
    if ((code == LCOMMAND_CARD_INSERT_REQUEST || code == LCOMMAND_CARD_UPDATE_REQUEST) && n >= 28)
      s << " request=" << getU32(p + 24);
  } else if ((code == LCOMMAND_INCOME_START_REQUEST || code == LCOMMAND_INCOME_END_REQUEST ||
              code == LCOMMAND_INCOME_CONTINUE_REQUEST) && n >= 20) {
    s << " card=" << MaskCardId(p, kCardIdSize) << " count=" << getU32(p + 16);
  } else if (code == LCOMMAND_RANKING_DATA_REQUEST && n >= 4) {
    s << " kind=" << getU32(p);
  } else if ((code >= SCOMMAND_CARD_SELECT_REPLY && code <= SCOMMAND_RANKING_DATA_REPLY) && n >= 4) {
    s << " result=" << getI32(p);
  } else if ((code == SCOMMAND_NW_ERROR || code == SCOMMAND_CERT_ERROR) && n >= 4) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", getU32(p));
    s << " error=" << hex;
  }
  Log(s.str());
}

int Simulator::Start() {
  wakeFd_ = platform::pipe::makeWakeFd();
  if (wakeFd_ < 0) return -errno;
  listenFd_ = platform::pipe::listenAt(opt_.socketPath);
  if (listenFd_ < 0) {
    int e = listenFd_;
    close(wakeFd_);
    wakeFd_ = -1;
    listenFd_ = -1;
    return e;
  }
  Log("listening on " + opt_.socketPath);
  stop_ = false;
  thread_ = std::thread(&Simulator::Serve, this);
  return 0;
}

void Simulator::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  Wake();
  thread_.join();
  if (listenFd_ >= 0) {
    close(listenFd_);
    unlink(opt_.socketPath.c_str());
  }
  if (wakeFd_ >= 0) close(wakeFd_);
  listenFd_ = wakeFd_ = -1;
}

size_t Simulator::SentCount() {
  std::lock_guard<std::mutex> g(lock_);
  return sentCount_;
}

void Simulator::Wake() { platform::pipe::signalWakeFd(wakeFd_); }

void Simulator::SetAction(uint32_t requestCode, Action action, int delayMs) {
  std::lock_guard<std::mutex> g(lock_);
  actions_[requestCode] = {action, delayMs};
}

void Simulator::Release(uint32_t requestCode) {
  {
    std::lock_guard<std::mutex> g(lock_);
    actions_.erase(requestCode);
    auto it = withheld_.find(requestCode);
    if (it == withheld_.end()) return;
    for (auto& f : it->second) out_.push_back({Clock::now(), std::move(f)});
    withheld_.erase(it);
  }
  Wake();
}

void Simulator::SetReading(bool reading) {
  reading_ = reading;
  Wake();
}

void Simulator::Queue(std::vector<uint8_t> frame, int delayMs, bool unframed) {
  {
    std::lock_guard<std::mutex> g(lock_);
    Pending p{Clock::now() + std::chrono::milliseconds(delayMs), std::move(frame), unframed};
    auto pos = std::upper_bound(out_.begin(), out_.end(), p.due,
                                [](Clock::time_point t, const Pending& q) { return t < q.due; });
    out_.insert(pos, std::move(p));
  }
  Wake();
}

void Simulator::QueueFrame(uint32_t code, const std::vector<uint8_t>& payload, int delayMs) {
  Queue(makeFrame(code, payload.data(), payload.size()), delayMs);
}

void Simulator::Inject(uint32_t code, const std::vector<uint8_t>& payload) { QueueFrame(code, payload, 0); }

std::vector<uint8_t> Simulator::CertStatusBlock() {
  std::vector<uint8_t> b(kCertStatusSize, 0);
  putU32(&b[certblock::kShopId], 4201);
  putText(b, certblock::kShopName, 31, "SVCSIM ARCADE");
  putText(b, certblock::kShopAddress, 33, "1-2-3 SIM TOWN");
  putText(b, certblock::kTicket, 33, "TICKET-SIM-0001");
  putText(b, certblock::kPrefecture, 19, "TOKYO");
  return b;
}

std::vector<uint8_t> Simulator::AdapterRecord() {
  std::vector<uint8_t> b(kAdapterRecordSize, 0);
  putU32(&b[adapter::kDhcp], 1);
  putText(b, adapter::kGateway, 32, "192.168.10.1");
  putText(b, adapter::kAddress, 32, "192.168.10.20");
  putText(b, adapter::kMask, 32, "255.255.255.0");
  putText(b, adapter::kDhcpServer, 32, "192.168.10.1");
  putText(b, adapter::kDns, 32, "192.168.10.2");
  putText(b, adapter::kMac, 32, "00-16-3E-00-00-01");
  return b;
}

void Simulator::InjectCertInit() {
  std::vector<uint8_t> p = CertStatusBlock();
  std::vector<uint8_t> data(kCertDataSize, 0);
  const char* text = "svcsim certification";
  std::memcpy(&data[8], text, std::strlen(text));
  appendBytes(p, data.data(), data.size());
  std::string info;
  {
    std::lock_guard<std::mutex> g(lock_);
    info = gameServerInfo_;
  }
  appendU32(p, static_cast<uint32_t>(info.size() + 1));
  appendBytes(p, info.c_str(), info.size() + 1);
  Inject(SCOMMAND_CERT_INIT_NOTICE, p);
}

void Simulator::InjectCertRegular() { Inject(SCOMMAND_CERT_REGULAR_NOTICE, CertStatusBlock()); }
void Simulator::InjectNetworkError(int32_t code) { Inject(SCOMMAND_NW_ERROR, u32s({uint32_t(code)})); }
void Simulator::InjectCertError(int32_t code) { Inject(SCOMMAND_CERT_ERROR, u32s({uint32_t(code)})); }
void Simulator::InjectMaintenance(int minutes) {
  std::vector<uint8_t> p(20, 0);
  putU32(&p[0], 1);
  putText(p, 4, 16, std::to_string(minutes).c_str());
  Inject(SCOMMAND_SOON_MAINTENANCE_NOTICE, p);
}
void Simulator::InjectDisconnectReply() { Inject(SCOMMAND_DISCONNECT_REPLY, {}); }
void Simulator::SendRaw(const std::vector<uint8_t>& bytes) { Queue(bytes, 0); }

void Simulator::SendStreamBytes(const std::vector<uint8_t>& bytes) { Queue(bytes, 0, true); }

bool Simulator::WriteUnframed(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size() && !stop_) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 50);
    } else {
      return false;
    }
  }
  return true;
}

void Simulator::SendSevenBytes() {
  std::vector<uint8_t> f = makeFrame(SCOMMAND_CONNECT_REPLY, nullptr, 0);
  f.resize(7);
  SendRaw(f);
}

void Simulator::SendLengthMismatch() {
  std::vector<uint8_t> f = makeFrame(SCOMMAND_UPLOAD_CONFIG_REPLY, u32s({1}).data(), 4);
  putU32(&f[4], 12);
  SendRaw(f);
}

void Simulator::SendUnknownCode() { Inject(300, {}); }

void Simulator::SendBigReply() {
  std::vector<uint8_t> p = u32s({1, 5000 - 16});
  for (size_t i = 0; i < 5000 - 16; ++i) p.push_back(static_cast<uint8_t>('a' + i % 26));
  Inject(SCOMMAND_RANKING_DATA_REPLY, p);
}

void Simulator::DropConnection() {
  dropRequested_ = true;
  Wake();
}

bool Simulator::WaitForClient(int timeoutMs) {
  std::unique_lock<std::mutex> g(lock_);
  return changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return connFd_.load() >= 0; });
}

bool Simulator::WaitForFrames(size_t count, int timeoutMs) {
  std::unique_lock<std::mutex> g(lock_);
  return changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= count; });
}

std::vector<Frame> Simulator::Frames() {
  std::lock_guard<std::mutex> g(lock_);
  return received_;
}

size_t Simulator::FrameCount() {
  std::lock_guard<std::mutex> g(lock_);
  return received_.size();
}

void Simulator::SetGameServerInfo(const std::string& text) {
  std::lock_guard<std::mutex> g(lock_);
  gameServerInfo_ = text;
}

void Simulator::SetCard(const std::string& cardId, const CardRecord& card) {
  std::lock_guard<std::mutex> g(lock_);
  cards_[cardId] = card;
}

bool Simulator::GetCard(const std::string& cardId, CardRecord* out) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = cards_.find(cardId);
  if (it == cards_.end()) return false;
  if (out) *out = it->second;
  return true;
}

void Simulator::SetRanking(std::vector<RankRecord> records) {
  std::lock_guard<std::mutex> g(lock_);
  ranking_ = std::move(records);
}

Frame Simulator::CardReply(uint32_t replyCode, const Frame& f) {
  const std::vector<uint8_t>& p = f.payload;
  std::string id = cardIdOf(p);
  uint32_t request = 0;
  std::string text;
  if (f.code == LCOMMAND_CARD_SELECT_REQUEST && p.size() >= 24) {
    request = getU32(&p[16]);
    text = textAt(p, 20);
  } else if ((f.code == LCOMMAND_CARD_INSERT_REQUEST || f.code == LCOMMAND_CARD_UPDATE_REQUEST) &&
             p.size() >= 32) {
    request = getU32(&p[24]);
    text = textAt(p, 28);
  }
  int32_t result = 1;
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("root");
  std::lock_guard<std::mutex> g(lock_);
  auto it = cards_.find(id);
  if (it == cards_.end() && cards_.count("*")) it = cards_.emplace(id, cards_["*"]).first;
  if (f.code == LCOMMAND_CARD_INSERT_REQUEST) {
    CardRecord& c = cards_[id];
    c.registered = true;
    it = cards_.find(id);
  } else if (f.code == LCOMMAND_CARD_UPDATE_REQUEST && it != cards_.end()) {
    pugi::xml_document req;
    pugi::xml_node data;
    if (req.load_string(text.c_str())) data = req.select_node("/root/data").node();
    CardRecord& c = it->second;
    if (data && request == 771) {
      if (data.child("player_name")) c.playerName = data.child_value("player_name");
      c.score = data.child("score_i1").text().as_int(c.score);
      c.achieveStatus = data.child_value("achieve_status");
      for (int i = 0; i < 3; ++i) c.fcol[i] = data.child(("fcol" + std::to_string(i + 1)).c_str()).text().as_uint();
    } else if (data && request == 772) {
      for (int i = 0; i < 3; ++i) c.pcol[i] = data.child(("pcol" + std::to_string(i + 1)).c_str()).text().as_uint();
      c.score = data.child("score_i1").text().as_int(c.score);
      for (int i = 0; i < 6; ++i)
        c.scoreUi[i] = data.child(("score_ui" + std::to_string(i + 1)).c_str()).text().as_uint();
      c.scoreBi = data.child("score_bi1").text().as_llong();
    } else {
      result = 7;
    }
  }
  bool known = it != cards_.end() && it->second.registered;
  const int32_t forced = it != cards_.end() && request != 402 ? it->second.forcedResult : 0;
  if (forced != 0) {
    Frame r;
    r.code = replyCode;
    r.payload = u32s({uint32_t(forced), 0, 0, 0});
    return r;
  }
  if (f.code == LCOMMAND_CARD_REISSUE_TEST_REQUEST) {
    result = 27;  // no reissue reservation
  } else if (!known && f.code != LCOMMAND_CARD_REISSUE_REQUEST && request != 402) {
    result = 23;  // card not registered
  } else if (known) {
    const CardRecord& c = it->second;
    if (request == 259 || f.code == LCOMMAND_CARD_INSERT_REQUEST || request == 771) {
      pugi::xml_node n = root.append_child("card");
      child(n, "card_id", id);
      child(n, "player_name", c.playerName);
      child(n, "score_i1", c.score);
      child(n, "achieve_status", c.achieveStatus);
      for (int i = 0; i < 3; ++i) child(n, ("fcol" + std::to_string(i + 1)).c_str(), c.fcol[i]);
    } else if (request == 261 || request == 772) {
      pugi::xml_node n = root.append_child("card_detail");
      child(n, "card_id", id);
      for (int i = 0; i < 3; ++i) child(n, ("pcol" + std::to_string(i + 1)).c_str(), c.pcol[i]);
      child(n, "score_i1", c.score);
      for (int i = 0; i < 6; ++i) child(n, ("score_ui" + std::to_string(i + 1)).c_str(), c.scoreUi[i]);
      child(n, "score_bi1", c.scoreBi);
      child(n, "last_play_tenpo_id", c.lastPlayTenpoId);
      for (int i = 0; i < 3; ++i) child(n, ("fcol" + std::to_string(i + 1)).c_str(), c.fcol[i]);
    }
  }
  if (request == 401 || request == 402) {
    result = 1;
    pugi::xml_node n = root.append_child("session");
    int32_t player = 0;
    pugi::xml_document req;
    if (req.load_string(text.c_str())) player = req.select_node("/root/data/player_id").node().text().as_int();
    child(n, "card_id", id);
    child(n, "mac_addr", std::string("00-16-3E-00-00-01"));
    const bool refused = it != cards_.end() && it->second.inUse;
    child(n, "session_id", std::string(request == 401 && !refused ? "SIMSESSION0001" : ""));
    child(n, "expires", request == 401 ? 600 : 0);
    child(n, "player_id", player);
  }
  std::string xml = root.first_child() ? xmlText(doc) : std::string();
  Frame r;
  r.code = replyCode;
  r.payload = u32s({uint32_t(result), 0, 0, uint32_t(xml.size())});
  appendBytes(r.payload, xml.data(), xml.size());
  return r;
}

Frame Simulator::RankingReply(const Frame& f) {
  uint32_t kind = f.payload.size() >= 4 ? getU32(f.payload.data()) : 0;
  const char* path = rankingPath(kind);
  Frame r;
  r.code = SCOMMAND_RANKING_DATA_REPLY;
  if (!path) {
    r.payload = u32s({45, 0});
    return r;
  }
  pugi::xml_document doc;
  pugi::xml_node list = doc.append_child("root").append_child(path);
  std::lock_guard<std::mutex> g(lock_);
  for (const RankRecord& rr : ranking_) {
    pugi::xml_node n = list.append_child("record");
    n.append_attribute("id").set_value(rr.id);
    child(n, "rank", rr.rank);
    child(n, "rank2", rr.rank2);
    child(n, "card_id", rr.cardId);
    child(n, "player_name", rr.playerName);
    for (int i = 0; i < 3; ++i) child(n, ("pcol" + std::to_string(i + 1)).c_str(), rr.pcol[i]);
    child(n, "score_i1", rr.scoreI1);
    child(n, "score_ui1", rr.scoreUi1);
    child(n, "score_bi1", rr.scoreBi);
    child(n, "tenpo_name", rr.tenpoName);
    child(n, "pref", rr.pref);
  }
  std::string xml = xmlText(doc);
  r.payload = u32s({1, uint32_t(xml.size())});
  appendBytes(r.payload, xml.data(), xml.size());
  return r;
}

std::vector<Frame> Simulator::Answer(const Frame& f) {
  std::vector<Frame> r;
  auto reply = [&](uint32_t code, std::vector<uint8_t> payload = {}) { r.push_back({code, std::move(payload)}); };
  switch (f.code) {
    case LCOMMAND_CLIENT_START: reply(SCOMMAND_CLIENT_START_REPLY); break;
    case LCOMMAND_CONNECT_REQUEST: reply(SCOMMAND_CONNECT_REPLY); break;
    case LCOMMAND_DISCONNECT_REQUEST: reply(SCOMMAND_DISCONNECT_REPLY); break;
    case LCOMMAND_GAME_START_REQUEST:
    case LCOMMAND_GAME_END_REQUEST:
    case LCOMMAND_GAME_END_CONTINUE: reply(SCOMMAND_GAME_STATUS_REPLY); break;
    case LCOMMAND_CARD_SELECT_REQUEST: r.push_back(CardReply(SCOMMAND_CARD_SELECT_REPLY, f)); break;
    case LCOMMAND_CARD_INSERT_REQUEST: r.push_back(CardReply(SCOMMAND_CARD_INSERT_REPLY, f)); break;
    case LCOMMAND_CARD_UPDATE_REQUEST: r.push_back(CardReply(SCOMMAND_CARD_UPDATE_REPLY, f)); break;
    case LCOMMAND_CARD_BUYS_ITEM_REQUEST: reply(SCOMMAND_CARD_BUYS_ITEM_REPLY, u32s({110, 0, 0, 0})); break;
    case LCOMMAND_CARD_TAKEOVER_REQUEST:
    case LCOMMAND_CARD_FORCE_TAKEOVER_REQUEST: reply(SCOMMAND_CARD_TAKEOVER_REPLY, u32s({1, 0, 0, 0})); break;
    case LCOMMAND_CARD_DECREASE_REQUEST: reply(SCOMMAND_CARD_DECREASE_REPLY, u32s({1, 0, 0, 0})); break;
    case LCOMMAND_CARD_REISSUE_TEST_REQUEST: r.push_back(CardReply(SCOMMAND_CARD_REISSUE_TEST_REPLY, f)); break;
    case LCOMMAND_CARD_REISSUE_REQUEST: r.push_back(CardReply(SCOMMAND_CARD_REISSUE_REPLY, f)); break;
    case LCOMMAND_CARD_PLAYED_LIST_REQUEST: reply(SCOMMAND_CARD_PLAYED_LIST_REPLY, u32s({1, 0, 0, 0})); break;
    case LCOMMAND_RANKING_DATA_REQUEST: r.push_back(RankingReply(f)); break;
    case LCOMMAND_LOCALNW_INFO_REQUEST: reply(SCOMMAND_LOCALNW_INFO_REPLY); break;
    case LCOMMAND_GLOBALADDR_REQUEST: {
      std::vector<uint8_t> p = u32s({1, 0});
      p.resize(40, 0);
      putText(p, 8, 32, GlobalAddress());
      reply(SCOMMAND_GLOBALADDR_REPLY, p);
      break;
    }
    case LCOMMAND_ECHO_REQUEST: reply(SCOMMAND_ECHO_REPLY, std::vector<uint8_t>(kEchoSize, 0)); break;
    case LCOMMAND_ADAPTER_INFO_REQUEST: {
      std::vector<uint8_t> p = u32s({1});
      std::vector<uint8_t> rec = AdapterRecord();
      appendBytes(p, rec.data(), rec.size());
      reply(SCOMMAND_ADAPTER_INFO_REPLY, p);
      break;
    }
    case LCOMMAND_SERVICE_VERSION_REQUEST: {
      std::vector<uint8_t> p(33, 0);
      putText(p, 0, 32, ServiceVersion());
      p[32] = 1;
      reply(SCOMMAND_SERVICE_VERSION_REPLY, p);
      break;
    }
    case LCOMMAND_DHCP_RENEW_REQUEST:
      reply(SCOMMAND_DHCP_RENEW_START);
      reply(SCOMMAND_DHCP_COMPLETE_NOTICE);
      break;
    case LCOMMAND_UPLOAD_CONFIG_REQUEST: reply(SCOMMAND_UPLOAD_CONFIG_REPLY, u32s({1})); break;
    case LCOMMAND_INCOME_START_REQUEST:
    case LCOMMAND_INCOME_END_REQUEST:
    case LCOMMAND_INCOME_CONTINUE_REQUEST: reply(SCOMMAND_INCOME_STATUS_REPLY, u32s({1, 0})); break;
    case LCOMMAND_SET_INCOME_MODE_REQUEST: reply(SCOMMAND_SET_INCOME_MODE_REPLY); break;
    default: break;  // the closing request and the unused ones get no answer
  }
  return r;
}

void Simulator::Handle(const Frame& in) {
  Frame f = in;
  {
    std::lock_guard<std::mutex> g(lock_);
    f.sentBefore = sentCount_;
    received_.push_back(f);
  }
  changed_.notify_all();
  std::vector<Frame> replies = Answer(f);
  std::pair<Action, int> action{Action::Answer, 0};
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = actions_.find(f.code);
    if (it != actions_.end()) action = it->second;
    if (action.first == Action::Withhold) {
      for (const Frame& r : replies)
        withheld_[f.code].push_back(makeFrame(r.code, r.payload.data(), r.payload.size()));
    }
  }
  if (action.first != Action::Withhold)
    for (const Frame& r : replies)
      QueueFrame(r.code, r.payload, action.first == Action::Delay ? action.second : 0);
  if (f.code == LCOMMAND_CONNECT_REQUEST && opt_.autoCertify) {
    // The certification notice follows the connect reply.
    if (opt_.certifyDelayMs > 0) {
      std::lock_guard<std::mutex> g(lock_);
      int at = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - connectedAt_).count()) +
               opt_.certifyDelayMs;
      connEvents_.push_back({at, [this] { InjectCertInit(); }});
    } else {
      InjectCertInit();
    }
  }
}

bool Simulator::LoadScript(const std::string& text, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  std::vector<Event> events;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream w(line);
    std::string cmd;
    if (!(w >> cmd)) continue;
    if (cmd == "answer" || cmd == "withhold" || cmd == "delay") {
      long code = 0, ms = 0;
      if (!(w >> code) || code <= 0) return fail("request code expected");
      if (cmd == "delay" && !(w >> ms)) return fail("delay in ms expected");
      SetAction(static_cast<uint32_t>(code),
                cmd == "answer" ? Action::Answer : cmd == "withhold" ? Action::Withhold : Action::Delay,
                static_cast<int>(ms));
      continue;
    }
    if (cmd == "hold") {
      if (!(w >> holdFor_) || holdFor_ == 0) return fail("request code expected");
      continue;
    }
    if (cmd == "no-certify") {
      opt_.autoCertify = false;
      continue;
    }
    if (cmd == "certify-delay") {
      if (!(w >> opt_.certifyDelayMs)) return fail("delay in ms expected");
      continue;
    }
    if (cmd == "server-info") {
      std::string rest;
      std::getline(w >> std::ws, rest);
      SetGameServerInfo(rest);
      continue;
    }
    if (cmd == "card") {
      // card ID NAME [unregistered] [in-use] [result N] [level L] [score S]
      std::string id, name, word;
      if (!(w >> id >> name) || (id.size() != 16 && id != "*"))
        return fail("card id (16 characters or *) and name expected");
      CardRecord c;
      c.playerName = name == "-" ? "" : name;
      while (w >> word) {
        long v = 0;
        if (word == "unregistered") {
          c.registered = false;
        } else if (word == "in-use") {
          c.inUse = true;
        } else if ((word == "result" || word == "level" || word == "score") && (w >> v)) {
          if (word == "result") c.forcedResult = static_cast<int32_t>(v);
          if (word == "level") c.pcol[0] = static_cast<uint32_t>(v);
          if (word == "score") c.scoreUi[0] = static_cast<uint32_t>(v);
        } else {
          return fail("unknown card word '" + word + "'");
        }
      }
      SetCard(id, c);
      continue;
    }
    if (cmd != "at") return fail("unknown command '" + cmd + "'");
    int at = 0;
    std::string what;
    if (!(w >> at >> what)) return fail("'at <ms> <action>' expected");
    std::function<void()> run;
    if (what == "inject") {
      long code = 0;
      std::string arg;
      if (!(w >> code)) return fail("reply code expected");
      w >> arg;
      long value = arg.empty() ? 0 : std::strtol(arg.c_str(), nullptr, 0);
      switch (code) {
        case 263: run = [this] { InjectCertInit(); }; break;
        case 264: run = [this] { InjectCertRegular(); }; break;
        case 257: run = [this, value] { InjectNetworkError(value ? int32_t(value) : 0x20000001); }; break;
        case 258: run = [this, value] { InjectCertError(value ? int32_t(value) : 0x21000001); }; break;
        case 260: run = [this, value] { InjectMaintenance(value ? int(value) : 10); }; break;
        case 271: run = [this] { InjectDisconnectReply(); }; break;
        default: return fail("inject supports 257, 258, 260, 263, 264, 271");
      }
    } else if (what == "bad7") {
      run = [this] { SendSevenBytes(); };
    } else if (what == "badlen") {
      run = [this] { SendLengthMismatch(); };
    } else if (what == "unknown") {
      run = [this] { SendUnknownCode(); };
    } else if (what == "big") {
      run = [this] { SendBigReply(); };
    } else if (what == "drop") {
      run = [this] { DropConnection(); };
    } else if (what == "release") {
      long code = 0;
      if (!(w >> code)) return fail("request code expected");
      run = [this, code] { Release(static_cast<uint32_t>(code)); };
    } else {
      return fail("unknown action '" + what + "'");
    }
    events.push_back({at, run, false, true});
  }
  std::lock_guard<std::mutex> g(lock_);
  for (auto& e : events) script_.push_back(e);
  return true;
}

void Simulator::Serve() {
  std::vector<uint8_t> msg;
  bool wantWrite = false;
  platform::pipe::MessageReader in(kMaxMessage);
  platform::pipe::MessageWriter out(kMaxMessage);
  while (!stop_) {
    int fd = connFd_.load();
    if (fd < 0) {
      int c = platform::pipe::acceptPeer(listenFd_, 50);
      if (c == -EPERM) Log("refused a connection from another user");
      if (c < 0) continue;
      fcntl(c, F_SETFL, fcntl(c, F_GETFL) | O_NONBLOCK);
      in = platform::pipe::MessageReader(kMaxMessage);
      out = platform::pipe::MessageWriter(kMaxMessage);
      {
        std::lock_guard<std::mutex> g(lock_);
        connectedAt_ = Clock::now();
        connEvents_ = script_;
        held_ = holdFor_ != 0;
        connFd_ = c;
      }
      ++connections_;
      changed_.notify_all();
      Log("client connected");
      continue;
    }

    auto now = Clock::now();
    int timeout = 50;
    {
      std::lock_guard<std::mutex> g(lock_);
      if (!out_.empty()) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(out_.front().due - now).count();
        timeout = std::max<long>(0, std::min<long>(timeout, ms));
      }
      for (const Event& e : connEvents_)
        if (!e.done && !(e.scripted && held_)) {
          auto due = connectedAt_ + std::chrono::milliseconds(e.atMs);
          long ms = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
          timeout = std::max<long>(0, std::min<long>(timeout, ms));
        }
    }
    pollfd p[2] = {{fd, 0, 0}, {wakeFd_, POLLIN, 0}};
    if (reading_) p[0].events |= POLLIN;
    if (wantWrite) p[0].events |= POLLOUT;
    poll(p, 2, timeout);
    if (p[1].revents & POLLIN) {
      uint64_t v;
      ssize_t r = read(wakeFd_, &v, sizeof v);
      (void)r;
    }
    if (stop_) break;

    // A drop closes the connection after the frames due before it went out,
    // as far as the socket takes them.
    bool drop = dropRequested_.exchange(false);
    bool closeIt = false;
    if (!drop && reading_ && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      for (;;) {
        long n = in.receive(fd, msg);
        if (n == -EAGAIN) break;
        if (n == -ENODATA || n == -EMSGSIZE) {
          Log(n == -ENODATA ? "recv empty message (dropped)" : "recv oversized message (dropped)");
          continue;
        }
        if (n <= 0) {
          closeIt = true;
          break;
        }
        LogFrame("recv", msg);
        Frame f;
        if (msg.size() >= kHeaderSize) {
          f.code = getU32(msg.data());
          f.payload.assign(msg.begin() + kHeaderSize, msg.end());
        }
        Handle(f);
        if (held_ && f.code == holdFor_) {
          std::lock_guard<std::mutex> g(lock_);
          held_ = false;
        }
        if (!reading_) break;
      }
    }

    if (!closeIt && !drop) {
      // Script events due now.
      now = Clock::now();
      std::vector<std::function<void()>> run;
      {
        std::lock_guard<std::mutex> g(lock_);
        for (Event& e : connEvents_)
          if (!e.done && !(e.scripted && held_) && now >= connectedAt_ + std::chrono::milliseconds(e.atMs)) {
            e.done = true;
            run.push_back(e.run);
          }
      }
      for (auto& r : run) r();
      drop = dropRequested_.exchange(false);
    }

    wantWrite = false;
    if (!closeIt && out.busy()) {
      int r = out.flush(fd);
      if (r == -EAGAIN) wantWrite = true;
      else if (r != 0) closeIt = true;
    }
    while (!closeIt && !wantWrite) {
      std::vector<uint8_t> frame;
      bool unframed;
      {
        std::lock_guard<std::mutex> g(lock_);
        if (out_.empty() || out_.front().due > Clock::now()) break;
        frame = out_.front().frame;
        unframed = out_.front().unframed;
      }
      if (unframed) {
        Log("send " + std::to_string(frame.size()) + " unframed bytes");
        closeIt = !WriteUnframed(fd, frame);
        std::lock_guard<std::mutex> g(lock_);
        if (!out_.empty()) out_.pop_front();
        if (closeIt) break;
        continue;
      }
      int r = out.send(fd, frame.data(), frame.size());
      if (r != 0) {
        closeIt = true;
        break;
      }
      wantWrite = out.busy();
      LogFrame("send", frame);
      std::lock_guard<std::mutex> g(lock_);
      out_.pop_front();
      ++sentCount_;
    }

    if (drop) closeIt = true;
    if (closeIt) {
      close(fd);
      {
        std::lock_guard<std::mutex> g(lock_);
        connFd_ = -1;
        out_.clear();
        withheld_.clear();
      }
      changed_.notify_all();
      Log("connection closed");
    }
  }
  int fd = connFd_.exchange(-1);
  if (fd >= 0) close(fd);
}

}  // namespace svcsim
