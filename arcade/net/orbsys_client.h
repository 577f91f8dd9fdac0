// The network-service client object behind the flat entry points of orbsys.h:
// one per process, with a dispatcher thread and a reader and writer per pipe.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "arcade/net/orbsys.h"
#include "arcade/net/orbsys_protocol.h"
#include "arcade/net/orbsys_ring.h"

class OrbsysClient {
 public:
  static constexpr int kTextSize = 1025;
  static constexpr int kEmptyAreaSize = 2168;

  // Reply records; valid only while the callback of their kind runs.
  struct Records {
    uint8_t certStatus[orbsys::kCertStatusSize];
    uint8_t certData[orbsys::kCertDataSize];
    int32_t certDataValid;
    std::vector<char> gameServerInfo;  // NUL-terminated when not empty
    std::vector<uint8_t> events;
    int32_t eventCount;
    int32_t rankingResult;
    std::vector<uint8_t> rankingData;
    OrbsysDataRef ranking;
    int32_t cardResult;
    std::vector<uint8_t> cardDataBytes;
    OrbsysCardData card;
    uint8_t echo[orbsys::kEchoSize];
    int32_t globalAddressResult;
    int32_t globalAddressValue;
    char globalAddress[33];
    std::vector<uint8_t> localNetwork;
    int32_t localNetworkCount;
    int32_t adapterResult;
    uint8_t adapterRecord[orbsys::kAdapterRecordSize];
    int32_t httpStart;
    int32_t httpResult;
    char httpText[1025];
    int32_t httpValues[2];
    std::vector<uint8_t> httpData;
    int32_t incomeStatus[2];
    char serviceVersion[33];
    uint8_t serviceVersionFlag;
    int32_t maintenanceFlag;
    char maintenanceMinutes[17];
    int32_t networkErrorCode;
    int32_t uploadResult;
  };

  explicit OrbsysClient(OrbsysCallback callback);
  ~OrbsysClient();
  OrbsysClient(const OrbsysClient&) = delete;
  OrbsysClient& operator=(const OrbsysClient&) = delete;

  // The process-wide client (null before OrbsysInit and after OrbsysEnd).
  static OrbsysClient* Instance();
  static void SetInstance(OrbsysClient* client);

  int Start();
  void Shutdown();

  // Frames a request with its laid-out payload and queues it on the send ring.
  // 1 when queued; 0 when dropped (pipe down or ring full) or refused (unknown
  // code or missing payload, reported through kind 255).
  int SendCommand(uint32_t code, const void* payload, size_t size);
  // A card request whose reply will not be waited for any longer.
  void CancelCardRequest() { cardOutstanding_ = false; }
  // 2 while another card request is outstanding.
  int SendCardRequest(uint32_t code, const std::vector<uint8_t>& payload);
  // block: data kind, data length, data.
  int SendUploadConfigRequest(const uint8_t* block, size_t size);
  int SendSetIncomeModeRequest(int mode);
  int SendConnectRequest();
  // A request without payload, framed in the request buffer.
  int SendBareRequest(uint32_t code);

  // What the dispatcher does with one received frame: decode, callback
  // (kind 3 after kind 1), clear the record.
  void DispatchFrame(const uint8_t* frame, size_t size);
  // Network error code of a broken link ("receive error"), delivered as kind 4
  // once every frame read before the break has been handed over.
  static constexpr int32_t kLinkDownError = 0x20000009;
  void ReportLinkDown();

  // Decodes a received frame into the records; the callback kind, or 0 for a bad frame.
  int ParseReply(const uint8_t* frame, size_t size);
  void ClearReply(int kind);

  // group 0 network, 1 certification, 2 card result, 3 ranking result, 4 system
  // error; texts in Shift-JIS; buffer holds at least kTextSize bytes.
  static void GetErrorText(int group, char* buffer, int code);

  Records& records() { return rec_; }
  void CopyCertStatus(void* out);
  const char* NetworkErrorText() const { return networkErrorText_; }
  const char* CardErrorText() const { return cardErrorText_; }
  const char* RankingErrorText() const { return rankingErrorText_; }
  const char* SystemErrorText() const { return systemErrorText_; }
  int SystemErrorCode() const { return systemErrorCode_; }
  const uint8_t* EmptyArea() const { return emptyArea_; }
  int Certified() const { return certified_.load(); }
  int IncomeMode() const { return incomeMode_.load(); }
  void SetIncomeMode(int mode) { incomeMode_.store(mode); }
  uint32_t CertWord() const { return certWord_.load(); }
  bool Connected() const;
  int PendingSendFrames() const { return sendRing_.Count(); }

 private:
  struct Pipe {
    int fd = -1;
    int wakeFd = -1;
    std::atomic<bool> connected{false};
    std::thread reader;
    std::thread writer;
  };

  void ClearAll();
  void ReaderLoop(Pipe* pipe);
  void WriterLoop(Pipe* pipe);
  void DispatcherLoop();
  void ClosePipes();
  void LinkBroken(Pipe* pipe, int error);
  void ReportFailure(int systemError);
  void Callback(int kind);

  OrbsysRing recvRing_;
  OrbsysRing sendRing_;
  std::mutex recvLock_;
  std::mutex sendLock_;

  int clientEnd_ = 1;
  std::vector<Pipe*> pipes_;
  int pipeCount_ = 1;
  std::atomic<int> lastPipeError_{0};
  std::atomic<bool> pipeStop_{false};
  std::atomic<bool> linkLost_{false};

  OrbsysCallback callback_;
  bool hasCallback_;

  std::thread dispatcher_;
  std::atomic<bool> dispatcherStop_{false};

  std::mutex requestMutex_;
  uint8_t requestBuffer_[4097];

  int systemErrorCode_ = 0;
  std::atomic<uint32_t> certWord_{0};
  std::atomic<bool> cardOutstanding_{false};
  std::mutex cardFieldsMutex_;
  char lastCardId_[orbsys::kCardIdSize];

  uint8_t emptyArea_[kEmptyAreaSize];
  std::mutex recordsMutex_;  // guards the status block against copies from other threads
  Records rec_;

  std::atomic<int> certified_{0};
  std::atomic<int> incomeMode_{1};

  char networkErrorText_[kTextSize];
  char cardErrorText_[kTextSize];
  char rankingErrorText_[kTextSize];
  char systemErrorText_[kTextSize];
};
