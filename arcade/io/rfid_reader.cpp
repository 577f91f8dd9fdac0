/*
 * Runs card reads as a small state machine kept in the caller's RFIDReadRecord. A Start call moves
 * an idle record to a busy state, repeated Update calls carry it on, and the read ends with the
 * state back at idle and the outcome in result. The bus reader works from what OnNodeData last
 * stored in NodeState, then queues the requests whose replies the next Update will look at. The
 * software reader instead asks another process over a pipe and waits for the answer inside Update.
 */
#include "arcade/io/rfid_reader.h"

#include <cstring>

#include "arcade/io/jvs_bus.h"
#include "platform/cabsvc/cabsvc.h"
#include "platform/serial/clock.h"

namespace {
constexpr int kWaitPolls = 3;  // a bus read only waits while steps <= 3
constexpr uint8_t kOutIdle = 0x80, kOutReading = 0xC0;
const char kSoftwareReaderPipe[] = "ED1A8B17-4606-47f2-AE0C-CF29207A7F7E";
}  // namespace

// The count sits at byte 8 of serialBlock, right after the first serial. It goes through memcpy
// because a byte array promises no int32 alignment.
int32_t RFIDSerialCount(const RFIDReadRecord& rec) {
    int32_t n;
    std::memcpy(&n, rec.serialBlock + 8, 4);
    return n;
}

void RFIDSetSerialCount(RFIDReadRecord& rec, int32_t count) {
    std::memcpy(rec.serialBlock + 8, &count, 4);
}

// An idle record is left untouched, so a late cancel cannot overwrite the result of a finished
// read. Otherwise serialAvailable is raised to release a caller waiting on it, while the serial
// bytes stay as they were; only result tells that no card was read.
int RFIDCancelRead(RFIDReadRecord& rec) {
    if (rec.state == RFID_STATE_IDLE) return 4;
    rec.state = RFID_STATE_IDLE;
    rec.serialAvailable = 1;
    RFIDSetSerialCount(rec, 1);
    rec.result = RFID_RESULT_CANCELLED;
    return 0;
}

int RFIDReader::Cancel(RFIDReadRecord* rec) { return RFIDCancelRead(*rec); }

void RFIDCallback::OnReadStart(CabinetIOLink*) {}

void RFIDCallback::OnReadResult(CabinetIOLink*, const uint8_t*, const uint8_t*) {}

// ---- bus reader

RFIDReaderHW::RFIDReaderHW(platform::Clock* clock) : clock_(clock ? clock : &JvsClock()) {}

// Returns 0 even when the bus is not up: the record then stays idle with NOT_CONNECTED in result,
// so callers learn of that failure from the record and not from the return value.
int RFIDReaderHW::startSerial(RFIDReadRecord* rec, uint32_t timeoutMs, int state) {
    if (rec->state != RFID_STATE_IDLE) return 3;
    rec->steps = 0;
    if (JvsGetState() > 0) {
        rec->state = state;
        rec->serialAvailable = 0;
        rec->startTime = clock_->nowMs();
        rec->timeout = timeoutMs;
    } else {
        rec->serialAvailable = 1;
        rec->result = RFID_RESULT_NOT_CONNECTED;
    }
    return 0;
}

int RFIDReaderHW::StartSerialRead(RFIDReadRecord* rec, uint32_t timeoutMs) {
    return startSerial(rec, timeoutMs, RFID_STATE_SERIAL);
}

int RFIDReaderHW::StartRead(RFIDReadRecord* rec, uint32_t timeoutMs) {
    return startSerial(rec, timeoutMs, RFID_STATE_SERIAL_ID);
}

// The lookup works on the serials an earlier serial read left in serialBlock, and the next Update
// settles it in one step.
int RFIDReaderHW::StartIdRead(RFIDReadRecord* rec, const uint8_t serial[8], uint32_t timeoutMs) {
    if (rec->state != RFID_STATE_IDLE) return 3;
    rec->steps = 0;
    if (JvsGetState() > 0) {
        rec->state = RFID_STATE_ID;
        std::memcpy(rec->lookupSerial, serial, 8);
        rec->idAvailable = 0;
        rec->startTime = clock_->nowMs();
        rec->timeout = timeoutMs;
    } else {
        rec->serialAvailable = 1;
        rec->result = RFID_RESULT_NOT_CONNECTED;
    }
    return 0;
}

void RFIDReaderHW::Update(int reader, RFIDReadRecord* rec) {
    // nodes_ has two entries, so this check must come before the index.
    if (reader < 0 || reader > 1) return;
    NodeState& ns = nodes_[reader];
    // The first four Updates after a start see steps 0 to 3 and skip this branch; the fifth sees 4
    // and is the first to look at the flags or the time-out. Flags that arrived before then are
    // dropped below, so a card seen too early does not end the read.
    if ((rec->state == RFID_STATE_SERIAL || rec->state == RFID_STATE_SERIAL_ID) &&
        rec->steps > kWaitPolls) {
        if (ns.flags & 0x10) {
            // Must be tested before the state goes to idle two lines on, or the id would never be
            // copied. The serial is the first half of the same 16 bytes.
            if (rec->state == RFID_STATE_SERIAL_ID) {
                std::memcpy(rec->idBlock, ns.data + 8, 16);
                rec->idAvailable = 1;
            }
            rec->state = RFID_STATE_IDLE;
            rec->serialAvailable = 1;
            RFIDSetSerialCount(*rec, 1);
            rec->result = RFID_RESULT_OK;
            // Copies 8 bytes only, which keeps the count just written at byte 8.
            std::memcpy(rec->serialBlock, ns.data + 8, 8);
        } else if (ns.flags & 0x20) {
            rec->result = RFID_RESULT_ERROR;
            RFIDSetSerialCount(*rec, 0);
            // The comparison is strict: with a timeout of 1000 the read still waits at 1000 ms and
            // ends at 1001.
            rec->state = RFID_STATE_IDLE;
        } else if (clock_->nowMs() - rec->startTime > rec->timeout) {
            rec->result = RFID_RESULT_TIMEOUT;
            rec->reset = 1;
            RFIDSetSerialCount(*rec, 0);
            rec->state = RFID_STATE_IDLE;
        }
    } else if (rec->state == RFID_STATE_ID) {
        // Stands as the result unless a stored serial matches lookupSerial below. With a count of
        // 0 the loop does not run and the read ends this way at once.
        rec->result = RFID_RESULT_TIMEOUT;
        int32_t count = RFIDSerialCount(*rec);
        // Serials lie 8 bytes apart inside the 16-byte block.
        for (int32_t i = 0; i < count && i < 2; ++i) {
            if (std::memcmp(rec->serialBlock + 8 * i, rec->lookupSerial, 8) == 0) {
                std::memcpy(rec->idBlock, ns.data + 8, 16);
                rec->idAvailable = 1;
                rec->result = RFID_RESULT_OK;
            }
        }
        rec->state = RFID_STATE_IDLE;
    }

    // Readers are numbered from the end of the bus: with two nodes, reader 0 is node 2 and reader
    // 1 is node 1. With one node, reader 1 comes out as 0 and nothing is queued for it.
    int node = JvsGetNodeCount() - reader;
    if (node >= 1) {
        bool reading = rec->state != RFID_STATE_IDLE && rec->steps > kWaitPolls;
        ns.output = reading ? kOutReading : kOutIdle;
        const uint8_t flags[2] = {0x26, 0x01};
        const uint8_t data = 0x61;
        const uint8_t out[3] = {0x32, 0x01, ns.output};
        JvsQueue(node, nullptr, 0);
        // The flag request has to go before the data request, because the 0x61 reply takes over
        // whatever pendingFlags holds at that moment. In the reverse order it would take over the
        // zero set below.
        JvsQueue(node, flags, 2);
        JvsQueue(node, &data, 1);
        JvsQueue(node, out, 3);
        // Read above; this frame's reply alone may set them again.
        ns.flags = 0;
        ns.pendingFlags = 0;
        std::memset(ns.data, 0, sizeof(ns.data));
    }
    rec->reset = 0;
    ++rec->steps;
}

int RFIDReaderHW::OnNodeData(int node, const uint8_t* request, int requestLen,
                             const uint8_t* reply, int replyLen) {
    if (requestLen < 1) return -1;
    // Inverse of the node formula in Update. Replies of other nodes leave ns null but are still
    // measured, so the caller gets the number of bytes to step over.
    int reader = JvsGetNodeCount() - node;
    NodeState* ns = (reader == 0 || reader == 1) ? &nodes_[reader] : nullptr;
    if (replyLen < 1) return -1;
    if (reply[0] != 1) {
        // Refused: nothing of this frame's card state holds.
        if (ns) {
            ns->flags = ns->pendingFlags = 0;
            std::memset(ns->data, 0, sizeof(ns->data));
        }
        return 1;
    }
    switch (request[0]) {
    case 0x26:
        if (replyLen < 2) return -1;
        if (ns) ns->pendingFlags = reply[1];
        return 2;
    // One report byte and 24 data bytes make 25. Only here do the pending flags become visible to
    // Update, together with the data they belong to.
    case 0x61:
        if (replyLen < 25) return -1;
        if (ns) {
            std::memcpy(ns->data, reply + 1, 24);
            ns->flags = ns->pendingFlags;
        }
        return 25;
    case 0x32:
    case 0x62:
        return replyLen >= 1 ? 1 : -1;
    default:
        return -1;
    }
}

// ---- software reader

std::string RFIDReaderSW::SocketPath() { return platform::cabsvc::pipePath(kSoftwareReaderPipe); }

RFIDReaderSW::RFIDReaderSW(platform::Clock* clock, int replyTimeoutMs)
    : clock_(clock ? clock : &JvsClock()),
      replyTimeoutMs_(replyTimeoutMs),
      pipe_(new platform::cabsvc::PipeClient) {
    // The connection is tried only here. Without it, or after exchange drops it, later reads on
    // this object end as NOT_CONNECTED.
    if (!pipe_->connect(kSoftwareReaderPipe)) pipe_.reset();
}

RFIDReaderSW::~RFIDReaderSW() = default;

bool RFIDReaderSW::connected() const { return pipe_ && pipe_->valid(); }

int RFIDReaderSW::start(RFIDReadRecord* rec, int state) {
    if (rec->state != RFID_STATE_IDLE) return 3;
    rec->state = state;
    // Gives a wait of 10 to 69 Updates: at 125 ms the remainder is 5, so 15 Updates count down and
    // the sixteenth talks to the service.
    rec->steps = int32_t(clock_->nowMs() % 60) + 10;
    if (state == RFID_STATE_ID)
        rec->idAvailable = 0;
    else
        rec->serialAvailable = 0;
    return 0;
}

int RFIDReaderSW::StartSerialRead(RFIDReadRecord* rec, uint32_t timeoutMs) {
    rec->timeout = timeoutMs;
    return start(rec, RFID_STATE_SERIAL);
}

int RFIDReaderSW::StartRead(RFIDReadRecord* rec, uint32_t timeoutMs) {
    rec->timeout = timeoutMs;
    return start(rec, RFID_STATE_SERIAL_ID);
}

int RFIDReaderSW::StartIdRead(RFIDReadRecord* rec, const uint8_t serial[8], uint32_t timeoutMs) {
    // Checked here as well as in start(), since the copy below would otherwise replace the
    // lookupSerial of a read in progress.
    if (rec->state != RFID_STATE_IDLE) return 3;
    std::memcpy(rec->lookupSerial, serial, 8);
    rec->timeout = timeoutMs;
    return start(rec, RFID_STATE_ID);
}

// The wait is bounded by replyTimeoutMs_, not by the timeout in the record.
bool RFIDReaderSW::exchange(const uint8_t* out, size_t outLen, uint8_t* in, size_t inLen) {
    if (!connected()) return false;
    if (pipe_->exchange(out, outLen, in, inLen, replyTimeoutMs_)) return true;
    pipe_.reset();  // a late reply would be taken for the next one
    return false;
}

void RFIDReaderSW::idStep(int reader, RFIDReadRecord* rec) {
    uint8_t msg[10] = {0x01, uint8_t(reader)};
    std::memcpy(msg + 2, rec->lookupSerial, 8);
    // Byte 0 is the status and bytes 1 to 16 are the id; the last four bytes are received but not
    // used. All 21 must be asked for to match the length of the reply.
    uint8_t reply[21];
    if (!exchange(msg, sizeof(msg), reply, sizeof(reply))) {
        rec->result = RFID_RESULT_NOT_CONNECTED;
    } else if (reply[0] == 1) {
        std::memcpy(rec->idBlock, reply + 1, 16);
        rec->result = RFID_RESULT_OK;
    } else {
        rec->result = RFID_RESULT_ERROR;
    }
    rec->state = RFID_STATE_IDLE;
    rec->idAvailable = 1;
}

void RFIDReaderSW::Update(int reader, RFIDReadRecord* rec) {
    if (rec->state == RFID_STATE_SERIAL || rec->state == RFID_STATE_SERIAL_ID) {
        if (rec->steps > 0) {
            --rec->steps;
            return;
        }
        bool thenId = false;
        const uint8_t msg[6] = {0x00, uint8_t(reader), 0, 0, 0, 0};
        uint8_t reply[9];
        if (!exchange(msg, sizeof(msg), reply, sizeof(reply))) {
            rec->result = RFID_RESULT_NOT_CONNECTED;
        } else if (reply[0] == 0xFF) {
            // A status of 0 is a successful read with no serial, so callers have to check the
            // count as well as result. The old bytes in serialBlock are not cleared.
            rec->result = RFID_RESULT_ERROR;
        } else if (reply[0] == 0) {
            RFIDSetSerialCount(*rec, 0);
            rec->result = RFID_RESULT_OK;
        } else {
            RFIDSetSerialCount(*rec, 1);
            std::memcpy(rec->serialBlock, reply + 1, 8);
            // The result is left open here, because idStep sets it once the id request has been
            // answered.
            if (rec->state == RFID_STATE_SERIAL_ID) {
                std::memcpy(rec->lookupSerial, reply + 1, 8);
                thenId = true;
            } else {
                rec->result = RFID_RESULT_OK;
            }
        }
        rec->state = RFID_STATE_IDLE;
        rec->serialAvailable = 1;
        // Runs in the same Update, so serial and id are both settled when it returns. This one
        // call can therefore wait for two replies in a row.
        if (thenId) idStep(reader, rec);
        return;
    }
    if (rec->state == RFID_STATE_ID) {
        if (rec->steps > 0) {
            --rec->steps;
            return;
        }
        idStep(reader, rec);
    }
}
