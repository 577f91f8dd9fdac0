// Card readers: the record of one card read, the reader objects that run a
// read one step per cabinet poll, and the listener of the read results.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Clock;
namespace cabsvc {
class PipeClient;
}
}  // namespace platform
class CabinetIOLink;

// Record of a card read (reader 0 or 1).
struct RFIDReadRecord {
    int32_t serialAvailable;
    int32_t idAvailable;
    int32_t reset;  // set by a reset request and by a bus-reader time-out
    int32_t steps;  // bus reader: polls since the start; software reader: polls to wait
    uint8_t lookupSerial[8];
    uint8_t serialBlock[16];  // serial (8 bytes), serial count (int32), 4 unused
    uint8_t idBlock[16];
    uint32_t startTime;  // ms
    uint32_t timeout;    // ms
    int32_t state;       // RFID_STATE_*
    int32_t result;      // RFID_RESULT_*
};
static_assert(sizeof(RFIDReadRecord) == 72, "card-read record layout");

enum { RFID_STATE_IDLE = 0, RFID_STATE_SERIAL = 1, RFID_STATE_ID = 2, RFID_STATE_SERIAL_ID = 3 };
enum {
    RFID_RESULT_OK = 0,
    RFID_RESULT_NOT_CONNECTED = 1,
    RFID_RESULT_ERROR = 2,
    RFID_RESULT_TIMEOUT = 3,
    RFID_RESULT_CANCELLED = 4,
};

int32_t RFIDSerialCount(const RFIDReadRecord& rec);
void RFIDSetSerialCount(RFIDReadRecord& rec, int32_t count);
// Ends a read as cancelled: 4 when the record is idle, else 0.
int RFIDCancelRead(RFIDReadRecord& rec);

class RFIDReader {
public:
    virtual ~RFIDReader() = default;
    // One step of the read on the record of reader `reader`.
    virtual void Update(int reader, RFIDReadRecord* rec) = 0;
    // Start operations: 3 while the record is busy, else 0.
    virtual int StartSerialRead(RFIDReadRecord* rec, uint32_t timeoutMs) = 0;
    virtual int StartIdRead(RFIDReadRecord* rec, const uint8_t serial[8], uint32_t timeoutMs) = 0;
    virtual int StartRead(RFIDReadRecord* rec, uint32_t timeoutMs) = 0;
    // 4 when idle; else ends the read as cancelled and 0.
    virtual int Cancel(RFIDReadRecord* rec);
    // Reply of a reader node to one request (reply from its report byte,
    // `replyLen` bytes left): the bytes used, or -1.
    virtual int OnNodeData(int node, const uint8_t* request, int requestLen, const uint8_t* reply,
                           int replyLen) = 0;
};

// Reader nodes on the JVS bus: reader r is bus node (node count - r).
class RFIDReaderHW : public RFIDReader {
public:
    explicit RFIDReaderHW(platform::Clock* clock = nullptr);
    void Update(int reader, RFIDReadRecord* rec) override;
    int StartSerialRead(RFIDReadRecord* rec, uint32_t timeoutMs) override;
    int StartIdRead(RFIDReadRecord* rec, const uint8_t serial[8], uint32_t timeoutMs) override;
    int StartRead(RFIDReadRecord* rec, uint32_t timeoutMs) override;
    int OnNodeData(int node, const uint8_t* request, int requestLen, const uint8_t* reply,
                   int replyLen) override;

    // What the last frame's reply told. Flags and data are cleared whenever
    // the requests of a frame are queued and kept only when both the flag
    // and the data request were answered with report 1, so a refused or
    // missing answer never leaves an earlier card behind.
    struct NodeState {
        uint8_t flags;  // 0x10 card read, 0x20 reader error
        uint8_t data[24];
        uint8_t output;
        uint8_t pendingFlags;  // flags of this frame, kept once the data came
    };
    const NodeState& nodeState(int reader) const { return nodes_[reader & 1]; }

private:
    int startSerial(RFIDReadRecord* rec, uint32_t timeoutMs, int state);
    platform::Clock* clock_;
    NodeState nodes_[2] = {};
};

// Reader served by another process over a local socket; replies wait at most
// a time-out.
class RFIDReaderSW : public RFIDReader {
public:
    explicit RFIDReaderSW(platform::Clock* clock = nullptr, int replyTimeoutMs = 500);
    ~RFIDReaderSW() override;
    void Update(int reader, RFIDReadRecord* rec) override;
    int StartSerialRead(RFIDReadRecord* rec, uint32_t timeoutMs) override;
    int StartIdRead(RFIDReadRecord* rec, const uint8_t serial[8], uint32_t timeoutMs) override;
    int StartRead(RFIDReadRecord* rec, uint32_t timeoutMs) override;
    int OnNodeData(int, const uint8_t*, int, const uint8_t*, int) override { return -1; }
    bool connected() const;

    // Socket path of the reader service.
    static std::string SocketPath();

private:
    int start(RFIDReadRecord* rec, int state);
    bool exchange(const uint8_t* out, size_t outLen, uint8_t* in, size_t inLen);
    void idStep(int reader, RFIDReadRecord* rec);
    platform::Clock* clock_;
    int replyTimeoutMs_;
    std::unique_ptr<platform::cabsvc::PipeClient> pipe_;
};

// Listener of card reads (no-ops in the base).
class RFIDCallback {
public:
    virtual ~RFIDCallback() = default;
    virtual void OnReadStart(CabinetIOLink* link);
    virtual void OnReadResult(CabinetIOLink* link, const uint8_t serialBlock[16],
                              const uint8_t idBlock[16]);
};
