// A stand-in for the arcade network service: listens on the service socket,
// logs every frame (card ids masked, no session ids or tickets), answers from
// a small script and injects notices and malformed frames on request.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace svcsim {

struct Frame {
  uint32_t code = 0;
  std::vector<uint8_t> payload;
  size_t sentBefore = 0;  // frames the simulator had sent when this one arrived
};

enum class Action { Answer, Delay, Withhold };

// Card, detail, session and ranking records the XML replies are built from.
// Texts are UTF-8 (the wire's encoding).
struct CardRecord {
  std::string playerName;
  int32_t score = 0;
  std::string achieveStatus;
  uint32_t fcol[3] = {0, 0, 0};
  // Detail
  uint32_t pcol[3] = {0, 0, 0};
  uint32_t scoreUi[6] = {0, 0, 0, 0, 0, 0};
  int64_t scoreBi = 0;
  int32_t lastPlayTenpoId = 0;
  bool registered = true;
  bool inUse = false;        // a session start is refused (locked elsewhere)
  int32_t forcedResult = 0;  // not 0: every request but 402 gets this result
};

struct RankRecord {
  int32_t id = 0;
  int32_t rank = 0;
  int32_t rank2 = 0;
  std::string cardId;
  std::string playerName;
  uint32_t pcol[3] = {0, 0, 0};
  int32_t scoreI1 = 0;
  uint32_t scoreUi1 = 0;
  int64_t scoreBi = 0;
  std::string tenpoName;
  std::string pref;
};

struct Options {
  std::string socketPath;
  // Send the first certification notice right after the connect reply.
  bool autoCertify = true;
  int certifyDelayMs = 0;
  std::string gameServerInfo = "server=svcsim,mode=test";
  // Log sink; null writes to stderr.
  std::function<void(const std::string&)> log;
};

class Simulator {
 public:
  explicit Simulator(Options options);
  ~Simulator();

  // Starts listening and serving; 0 or -errno.
  int Start();
  void Stop();

  // How replies to a request code are given: at once, after delayMs, or kept
  // until Release().
  void SetAction(uint32_t requestCode, Action action, int delayMs = 0);
  void Release(uint32_t requestCode);
  // Stop or resume reading the socket (the client's frames then queue up).
  void SetReading(bool reading);

  void Inject(uint32_t code, const std::vector<uint8_t>& payload);
  void InjectCertInit();
  void InjectCertRegular();
  void InjectNetworkError(int32_t code);
  void InjectCertError(int32_t code);
  void InjectMaintenance(int minutes);
  void InjectDisconnectReply();
  void SendRaw(const std::vector<uint8_t>& bytes);
  void SendSevenBytes();
  void SendLengthMismatch();
  void SendUnknownCode();
  void SendBigReply();  // a 5000-byte ranking reply
  // Bytes written to the stream as they are, without a size field in front
  // (a broken or hostile peer's size fields).
  void SendStreamBytes(const std::vector<uint8_t>& bytes);
  void DropConnection();

  // Script lines (see main.cpp); false with a message for a bad line.
  bool LoadScript(const std::string& text, std::string* error);

  bool WaitForClient(int timeoutMs);
  bool WaitForFrames(size_t count, int timeoutMs);
  std::vector<Frame> Frames();
  size_t FrameCount();
  bool Connected() const { return connFd_.load() >= 0; }
  int Connections() const { return connections_.load(); }
  // Frames written to the client so far.
  size_t SentCount();

  void SetGameServerInfo(const std::string& text);
  void SetCard(const std::string& cardId, const CardRecord& card);
  bool GetCard(const std::string& cardId, CardRecord* out);
  void SetRanking(std::vector<RankRecord> records);

  // The status block and adapter record as sent.
  static std::vector<uint8_t> CertStatusBlock();
  static std::vector<uint8_t> AdapterRecord();
  static const char* ServiceVersion() { return "1.23 svcsim"; }
  static const char* GlobalAddress() { return "203.0.113.7"; }

 private:
  struct Pending {
    std::chrono::steady_clock::time_point due;
    std::vector<uint8_t> frame;
    bool unframed = false;
  };
  struct Event {
    int atMs;
    std::function<void()> run;
    bool done = false;
    bool scripted = false;  // an "at" line: waits while the script is held
  };

  void Serve();
  void Handle(const Frame& f);
  std::vector<Frame> Answer(const Frame& f);
  Frame CardReply(uint32_t replyCode, const Frame& f);
  Frame RankingReply(const Frame& f);
  void Queue(std::vector<uint8_t> frame, int delayMs, bool unframed = false);
  void QueueFrame(uint32_t code, const std::vector<uint8_t>& payload, int delayMs);
  void Log(const std::string& line);
  void LogFrame(const char* dir, const std::vector<uint8_t>& bytes);
  void Wake();
  // Writes bytes of an unframed message; false when the connection broke.
  bool WriteUnframed(int fd, const std::vector<uint8_t>& bytes);

  Options opt_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<int> connFd_{-1};
  std::atomic<int> connections_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> reading_{true};
  std::atomic<bool> dropRequested_{false};
  std::thread thread_;

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Frame> received_;
  size_t sentCount_ = 0;
  std::deque<Pending> out_;
  std::map<uint32_t, std::pair<Action, int>> actions_;
  std::map<uint32_t, std::vector<std::vector<uint8_t>>> withheld_;
  std::vector<Event> script_;
  std::vector<Event> connEvents_;  // script events of the current connection
  uint32_t holdFor_ = 0;           // "hold CODE": the script waits for this request
  bool held_ = false;              // the current connection has not seen it yet
  std::chrono::steady_clock::time_point connectedAt_;
  std::map<std::string, CardRecord> cards_;
  std::vector<RankRecord> ranking_;
  std::string gameServerInfo_;
};

// Card id as shown in logs: all but the last four characters masked.
std::string MaskCardId(const uint8_t* field, size_t size);
const char* CodeName(uint32_t code);

}  // namespace svcsim
