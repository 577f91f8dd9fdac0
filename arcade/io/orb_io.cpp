/*
 * Polls the cabinet's two I/O board halves through a register driver and drives the card readers
 * over the JVS bus. OrbIO holds what callers read (switch records, button words, card read
 * records) and applies the player swap; OrbIO_FastIO does the hardware work. After CreateOrbIO and
 * Open, each Update runs Poll, which releases a bus frame when the last one is done, then
 * exchanges a copy of staged_ with the registers and keeps it as current_. Replies come back on
 * the bus thread through ReplyHook, which finds the object through gIO.
 */
#include "arcade/io/orb_io.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "arcade/io/jvs_bus.h"
#include "platform/zelbaio/zelbaio.h"

namespace {

// Atomic because the bus thread loads it in ReplyHook while the main thread may store or clear it.
std::atomic<IOrbIO*> gIO{nullptr};

// A changed player count counts as the board's new configuration once it has
// held for this many polls (about a second).
constexpr int kStableConfigPolls = 60;

// The driver connection (process-wide).
struct DriverConnection {
    uintptr_t handle = 0;
    uint32_t lastError = 0;
    bool opened = false;
    uint32_t reg400 = 0;
    uint32_t raw[2] = {0, 0};  // registers 0x4000 and 0x4004
    // Kept between exchanges: driverExchange works out a new status only when the register's third
    // byte is above 2, and otherwise reports this one again.
    uint32_t lastStatus[2] = {0, 0};
} gDriver;

const uint32_t kStatusReg[2] = {0x4000, 0x4004};
// Board 1's input, output and coin registers lie 0x80 above board 0's, so its input word 2 is read
// at 0x4120 + 0x80 + 8 = 0x41A8.
const uint32_t kBoardOffset[2] = {0x0000, 0x0080};
constexpr uint32_t kInputReg = 0x4120, kOutputReg = 0x4100, kCoinReg = 0x4140;

bool readReg(uint32_t reg, uint32_t& v) {
    return zelbaio::ReadRegister(gDriver.handle, reg, &v, &gDriver.lastError) == 0;
}

bool writeReg(uint32_t reg, uint32_t v) {
    return zelbaio::WriteRegister(gDriver.handle, reg, v, &gDriver.lastError) == 0;
}

bool driverOpen() {
    uintptr_t h = 0;
    if (zelbaio::Open(zelbaio::kDeviceId, &h, &gDriver.lastError) != 0) return false;
    gDriver.handle = h;
    // A board that answers late is still open: the polls read it again and
    // stay an error until it answers.
    if (readReg(0x400, gDriver.reg400) && readReg(0x4000, gDriver.raw[0])) readReg(0x4004, gDriver.raw[1]);
    // With both at 0 neither board counts as ready until driverExchange has seen a fresh status
    // from it, so a reopened driver doesn't inherit readiness from the last connection.
    gDriver.lastStatus[0] = gDriver.lastStatus[1] = 0;
    gDriver.opened = true;
    return true;
}

void driverClose() {
    // The handle is forgotten only when the driver confirms the close.
    if (zelbaio::Close(gDriver.handle, &gDriver.lastError) == 0) {
        gDriver.handle = 0;
        gDriver.opened = false;
    }
}

// One exchange with the board on a block: status, inputs, outputs, coins.
bool driverExchange(OrbIOBoardBlock& blk) {
    for (int b = 0; b < 2; ++b) {
        uint32_t raw;
        if (!readReg(kStatusReg[b], raw)) return false;
        gDriver.raw[b] = raw;
        // Writing 0 acknowledges the reading, after which the status is rebuilt from the value
        // read before it. A raw value of 0x00030001 gives 0x200 | 0x100 = 0x300, which boardReady
        // accepts; 0x00030000 gives 0x201, which it doesn't.
        if (((raw >> 16) & 0xFF) > 2) {
            if (!writeReg(kStatusReg[b], 0)) return false;
            uint32_t st = 0x200;
            st |= (raw & 0xFF) ? 0x100 : 0x001;
            if ((raw >> 8) & 0xFF) st |= 0x004;
            gDriver.lastStatus[b] = st;
        }
        blk.board[b].status = gDriver.lastStatus[b];
    }
    for (int b = 0; b < 2; ++b)
        for (int w = 0; w < 4; ++w)
            if (!readReg(kInputReg + kBoardOffset[b] + uint32_t(w) * 4, blk.board[b].input[w]))
                return false;
    for (int b = 0; b < 2; ++b)
        for (int w = 0; w < 4; ++w)
            if (!writeReg(kOutputReg + kBoardOffset[b] + uint32_t(w) * 4, blk.board[b].output[w]))
                return false;
    for (int b = 0; b < 2; ++b) {
        for (int s = 0; s < 2; ++s) {
            uint32_t reg = kCoinReg + kBoardOffset[b] + uint32_t(s) * 4;
            int16_t& delta = blk.board[b].coinDelta[s];
            // The negated delta is written: adding 5 coins writes 0xFFFFFFFB. Clearing each delta
            // right after its write lets Poll tell, when a later register fails, which ones still
            // have to go out, so none is applied twice.
            if (delta != 0) {
                if (!writeReg(reg, uint32_t(-int32_t(delta)))) return false;
                delta = 0;
            }
            uint32_t v;
            if (!readReg(reg, v)) return false;
            uint32_t count = v & 0x7FFFFFFFu;
            uint16_t word = uint16_t(count <= 0x4000 ? (count & 0x3FFF) : 0x3FFF);
            // Register bit 31 moves to bit 14, clear of the 14 count bits. A count of 5 with the
            // flag set becomes 0x4005, for which ReadCoinCounter returns -1 and ReadCoinCondition
            // 1.
            if (v & 0x80000000u) word |= 0x4000;
            blk.board[b].coin[s] = word;
        }
    }
    return true;
}

// Input-word bit behind each switch-record bit (bit 7 first); 0: always clear.
const uint32_t kSwitchMap[5][8] = {
    {0x40, 0x80, 0, 0, 0, 0, 0, 0},
    {0x10, 0x04, 0x100, 0x400, 0x1000, 0x4000, 0x10000, 0x40000},
    {0x100000, 0x400000, 0x1000000, 0x4000000, 0x10000000, 0x40000000, 0, 0},
    {0x20, 0x08, 0x200, 0x800, 0x2000, 0x8000, 0x20000, 0x80000},
    {0x200000, 0x800000, 0x2000000, 0x8000000, 0x20000000, 0x80000000u, 0, 0},
};

// Spreads one input word over the first five record bytes; the other eleven stay zero. Input 0x10
// is the first entry of row 1, so it sets rec[1] to 0x80.
void buildSwitchRecord(uint32_t input, uint8_t rec[16]) {
    std::memset(rec, 0, 16);
    for (int byte = 0; byte < 5; ++byte)
        for (int i = 0; i < 8; ++i)
            if (kSwitchMap[byte][i] && (input & kSwitchMap[byte][i])) rec[byte] |= uint8_t(0x80 >> i);
}

OrbIO_FastIO* fastIO(IOrbIO* io) { return dynamic_cast<OrbIO_FastIO*>(io); }

}  // namespace

// Reverse lookup of the switch table. Rows start with bit 7, hence the 7 - bit: byte 1, bit 7
// gives 0x10. Out-of-range arguments and unmapped bits both give 0.
uint32_t OrbIOInputBit(int recordByte, int bit) {
    if (recordByte < 0 || recordByte > 4 || bit < 0 || bit > 7) return 0;
    return kSwitchMap[recordByte][7 - bit];
}

// Only constructs and publishes the object; the hardware is untouched until Open. A failed
// allocation stores null, and a second call replaces the published pointer without deleting the
// earlier object.
IOrbIO* CreateOrbIO(const char* port, int flags) {
    IOrbIO* io = new (std::nothrow) OrbIO_FastIO(port, flags);
    gIO.store(io);
    return io;
}

IOrbIO* GetOrbIO() { return gIO.load(); }

// ---- OrbIO

OrbIO::OrbIO()
    : boardStatus_(-1), sideDetectMode_(0), sideDetectActive_(true), swapped_(false) {
    std::memset(switches_, 0, sizeof(switches_));
    std::memset(buttons_, 0, sizeof(buttons_));
    std::memset(records_, 0, sizeof(records_));
}

OrbIO::~OrbIO() = default;

// Turns the caller's player index into the stored one. The swap needs both boards: with a count of
// 2, index 0 becomes 1 and 1 becomes 0, while with a count of 1 both indices stay as they are.
// Returns -1 outside 0 to 1.
int OrbIO::mapPlayer(int index) {
    if (index < 0 || index > 1) return -1;
    int count = GetPlayerCount();
    if (swapped_ && index < count) index = count - 1 - index;
    return index;
}

RFIDReadRecord* OrbIO::record(int reader) {
    int r = mapPlayer(reader);
    return r < 0 ? nullptr : &records_[r];
}

int OrbIO::Update() {
    OrbIO_FastIO* self = fastIO(this);
    int r = self ? self->Poll() : 6;
    // The first side with a coin in slot 0 becomes player 0, and detection then stops so that
    // later coins can't switch sides in mid-game. Board 0 is asked first and so wins a tie; the -1
    // of an unreadable counter doesn't count as a coin.
    if (sideDetectMode_ == 1 && sideDetectActive_) {
        if (GetCoinCounter(0, 0) > 0) {
            sideDetectActive_ = false;
        } else if (GetCoinCounter(1, 0) > 0) {
            swapped_ = true;
            sideDetectActive_ = false;
        }
    }
    return r;
}

int OrbIO::GetSwitchState(int player, uint8_t record[16]) {
    int p = mapPlayer(player);
    if (p < 0 || !record) return 2;
    std::memcpy(record, switches_[p], 16);
    return 0;
}

uint32_t OrbIO::GetButtonWord(int index) {
    if (index < 0 || index > 3) return 0;
    // Each player owns two neighbouring words, so flipping bit 1 exchanges the pairs: 0 with 2 and
    // 1 with 3.
    if (swapped_) index ^= 2;
    return buttons_[index];
}

int OrbIO::GetBoardStatus() { return boardStatus_; }

int OrbIO::GetCoinCounter(int board, int slot) {
    OrbIO_FastIO* self = fastIO(this);
    return self ? self->ReadCoinCounter(board, slot) : -1;
}

int OrbIO::GetCoinCondition(int board, int slot) {
    OrbIO_FastIO* self = fastIO(this);
    return self ? self->ReadCoinCondition(board, slot) : 4;
}

int OrbIO::AddCoinCounter(int board, int slot, int delta) {
    OrbIO_FastIO* self = fastIO(this);
    return self ? self->AddCoinCounterDelta(board, slot, delta) : 2;
}

int OrbIO::GetCoinCounterState(int board, int slot) {
    OrbIO_FastIO* self = fastIO(this);
    return self ? self->CheckCoinArguments(board, slot) : 2;
}

void OrbIO::SetSwapPlayers(bool swap) { swapped_ = swap; }
bool OrbIO::GetSwapPlayers() { return swapped_; }
void OrbIO::SetSideDetectMode(int mode) { sideDetectMode_ = mode; }
int OrbIO::GetSideDetectMode() { return sideDetectMode_; }

// Undoes an earlier swap too. The coin counters aren't cleared, so in mode 1 a coin still counted
// decides the side again at the next Update.
void OrbIO::RestartSideDetect() {
    sideDetectActive_ = true;
    swapped_ = false;
}

int OrbIO::IsCardReaderBusy(int reader) {
    RFIDReadRecord* rec = record(reader);
    return rec ? rec->state != RFID_STATE_IDLE : 0;
}

int OrbIO::GetCardReaderResult(int reader) {
    RFIDReadRecord* rec = record(reader);
    return rec ? rec->result : RFID_RESULT_NOT_CONNECTED;
}

namespace {
// A read asked of a closed object ends at once as not connected.
int notConnected(RFIDReadRecord* rec, bool id) {
    if (rec->state != RFID_STATE_IDLE) return 3;
    if (id)
        rec->idAvailable = 1;
    else
        rec->serialAvailable = 1;
    // The record stays idle but is marked available, so a caller waiting for the read sees it end
    // and must look at the result to learn that it failed.
    rec->result = RFID_RESULT_NOT_CONNECTED;
    return 0;
}
}  // namespace

int OrbIO::StartCardSerialRead(int reader, uint32_t timeoutMs) {
    RFIDReadRecord* rec = record(reader);
    if (!rec) return 3;
    return reader_ ? reader_->StartSerialRead(rec, timeoutMs) : notConnected(rec, false);
}

int OrbIO::GetCardSerial(int reader, uint8_t block[16]) {
    RFIDReadRecord* rec = record(reader);
    if (!rec || !rec->serialAvailable) return 4;
    // A block may be marked available while another read is running; it is handed out only once
    // the record is idle again.
    if (rec->state != RFID_STATE_IDLE) return 3;
    std::memcpy(block, rec->serialBlock, 16);
    return 0;
}

int OrbIO::StartCardIdRead(int reader, const uint8_t serial[8], uint32_t timeoutMs) {
    RFIDReadRecord* rec = record(reader);
    if (!rec || !serial) return 3;
    return reader_ ? reader_->StartIdRead(rec, serial, timeoutMs) : notConnected(rec, true);
}

int OrbIO::GetCardId(int reader, uint8_t block[16]) {
    RFIDReadRecord* rec = record(reader);
    if (!rec || !rec->idAvailable) return 4;
    if (rec->state != RFID_STATE_IDLE) return 3;
    std::memcpy(block, rec->idBlock, 16);
    return 0;
}

int OrbIO::StartCardRead(int reader, uint32_t timeoutMs) {
    RFIDReadRecord* rec = record(reader);
    if (!rec) return 3;
    return reader_ ? reader_->StartRead(rec, timeoutMs) : notConnected(rec, false);
}

int OrbIO::ResetCardReader(int reader) {
    RFIDReadRecord* rec = record(reader);
    if (!rec || rec->state != RFID_STATE_IDLE) return 3;
    // Only leaves a mark in the record; nothing is sent from here. A reader with a read under way
    // refuses with 3.
    rec->reset = 1;
    return 0;
}

int OrbIO::CancelCardRead(int reader) {
    RFIDReadRecord* rec = record(reader);
    if (!rec) return 4;
    if (reader_) return reader_->Cancel(rec);
    return RFIDCancelRead(*rec);
}

// ---- OrbIO_FastIO

OrbIO_FastIO::OrbIO_FastIO(const char* port, int flags)
    : flags_(flags), port_(port ? port : "") {
    std::memset(&current_, 0, sizeof(current_));
    std::memset(&staged_, 0, sizeof(staged_));
}

// The bus stops first because its thread calls into this object through ReplyHook; the members
// must not go away while it still runs.
OrbIO_FastIO::~OrbIO_FastIO() {
    if (busStarted_) JvsStop();
    if (driverOpened_) driverClose();
    IOrbIO* self = this;
    // Clears the pointer only if it still names this object, so one created later stays published.
    gIO.compare_exchange_strong(self, nullptr);
}

int OrbIO_FastIO::Open() {
    firstStatusPending_ = true;
    polled_ = false;
    firstPlayerCount_ = lastPlayerCount_ = -1;
    configChanged_ = false;
    if (!driverOpen()) return 6;
    if (!(flags_ & ORBIO_FLAG_NO_BUS)) {
        if (!JvsStart(port_.c_str(), &OrbIO_FastIO::ReplyHook)) {
            driverClose();
            return 6;
        }
        busStarted_ = true;
    }
    // Set only after the bus has started: the failure path above has already closed the driver,
    // and neither Close nor the destructor may close it again.
    driverOpened_ = true;
    if (flags_ & ORBIO_FLAG_SOFTWARE_READER)
        reader_.reset(new RFIDReaderSW);
    else
        reader_.reset(new RFIDReaderHW);
    return 0;
}

int OrbIO_FastIO::Close() {
    if (driverOpened_) {
        driverClose();
        driverOpened_ = false;
    }
    if (busStarted_) {
        busStarted_ = false;
        return JvsStop() ? 0 : 6;
    }
    reader_.reset();
    return 1;
}

// Both bits must be set; driverExchange sets 0x200 with every new status and 0x100 only when the
// register's low byte is not zero.
bool OrbIO_FastIO::boardReady(int board) const {
    return (current_.board[board].status & 0x300) == 0x300;
}

// Returns -1 for an error, 0 while starting and 1 when ready. It needs at least one Poll after
// Open, and the first call that finds everything in order still returns 0, since it runs the first
// exchange.
int OrbIO_FastIO::GetStatus() {
    if (!driverOpened_ || configChanged_) return -1;
    if (!polled_) return 0;
    // Registers that cannot be reached are an error (a bus frame always ends:
    // its reads are bounded, a failed one turns the state negative).
    if (exchangeFailed_ || !boardReady(0)) return -1;
    if (busStarted_) {
        int s = JvsGetState();
        if (s == JVS_STATE_STARTING) return 0;
        if (s < 0 || s > 3) return -1;
    }
    if (!firstStatusPending_) return 1;
    if (busStarted_) JvsSendControlRequests();
    // A zeroed block switches the outputs off and adds no coins. The values read into it are
    // dropped; current_ keeps those of the last poll.
    OrbIOBoardBlock zero;
    std::memset(&zero, 0, sizeof(zero));
    driverExchange(zero);
    firstStatusPending_ = false;
    return 0;
}

// Board 0 is required: without it the count is 0 even if board 1 is ready.
int OrbIO_FastIO::GetPlayerCount() {
    if (!boardReady(0)) return 0;
    return boardReady(1) ? 2 : 1;
}

// The features are the same for both players, and a null array just checks the player. Returns 3
// with no board ready and 2 for a player beyond the count.
int OrbIO_FastIO::GetInputFeatures(int player, int32_t features[5]) {
    int count = GetPlayerCount();
    if (count == 0) return 3;
    if (player < 0 || player >= count) return 2;
    const int32_t f[5] = {2, 16, 2, 0, 0};
    if (features) std::memcpy(features, f, sizeof(f));
    return 0;
}

// Deletes the object, so it must come from new, as in CreateOrbIO, and the caller's pointer is
// dead afterwards.
int OrbIO_FastIO::Release() {
    Close();
    IOrbIO* self = this;
    gIO.compare_exchange_strong(self, nullptr);
    delete this;
    return 0;
}

int OrbIO_FastIO::SetTimeout(uint16_t value) {
    if (!busStarted_) return 0;
    return JvsTimedCommand(value);
}

int OrbIO_FastIO::Poll() {
    polled_ = true;
    if (!busStarted_) {
        if (reader_)
            for (int r = 0; r < 2; ++r) reader_->Update(r, &records_[r]);
    } else {
        int s = JvsGetState();
        // Only in this state does the main thread own the request lists. While a frame is still
        // out the bus part is skipped, but the register exchange below runs in every poll.
        if (s == JVS_STATE_DONE) {
            const uint8_t ctl[2] = {0x01, 0x02};
            // Emptying the list first keeps the requests from piling up from frame to frame.
            JvsQueue(0, nullptr, 0);
            JvsQueue(0, ctl, 2);
            int readers = std::min(JvsGetNodeCount(), 2);
            if (reader_)
                for (int r = 0; r < readers; ++r) reader_->Update(r, &records_[r]);
            // Read before the release: the bus thread writes it once released.
            boardStatus_ = controlStatus_;
            JvsRelease();
        } else if (s < 0) {
            // The bus starts again by itself: once it answers, the first
            // status exchange runs again as after an opening.
            firstStatusPending_ = true;
            for (RFIDReadRecord& rec : records_) {
                rec.result = RFID_RESULT_NOT_CONNECTED;
                rec.state = RFID_STATE_IDLE;  // no poll will end it any more
            }
        }
    }

    // Works on a copy so that staged_ can take new requests. Its outputs stay and are written
    // again with each poll, while its coin deltas are cleared because they must count once.
    OrbIOBoardBlock work = staged_;
    for (OrbIOBoardHalf& h : staged_.board) h.coinDelta[0] = h.coinDelta[1] = 0;
    exchangeFailed_ = !driverExchange(work);
    if (exchangeFailed_) {
        // Deltas not written yet go out with the next poll.
        for (int b = 0; b < 2; ++b)
            for (int s = 0; s < 2; ++s) AddCoinCounterDelta(b, s, work.board[b].coinDelta[s]);
        return 6;
    }
    // Reached only after a complete exchange; on failure the getters keep answering from the last
    // good block.
    current_ = work;

    // A changed configuration is an error until the board has settled on it.
    int count = GetPlayerCount();
    if (firstPlayerCount_ < 0) {
        firstPlayerCount_ = count;
    } else {
        // The poll that sees a new count is the first of the 60. Going from 2 players to 1 makes
        // GetStatus return -1 until the count has been 1 for 60 polls in a row, and a return to 2
        // in between restarts the counting and must last as long.
        if (count != lastPlayerCount_) stablePolls_ = 0;
        if (count != firstPlayerCount_) configChanged_ = true;
        if (configChanged_ && ++stablePolls_ >= kStableConfigPolls) {
            firstPlayerCount_ = count;
            configChanged_ = false;
            firstStatusPending_ = true;
        }
    }
    lastPlayerCount_ = count;

    // Ready boards are packed from entry 0 up, each filling one switch record and two button
    // words. Input 0x10 sets record byte 1 to 0x80 and so the first button word to 0x8000.
    int slot = 0;
    for (int b = 0; b < 2; ++b) {
        if (!boardReady(b)) continue;
        buildSwitchRecord(current_.board[b].input[0], switches_[slot]);
        buttons_[slot * 2] = (uint32_t(switches_[slot][1]) << 8) | switches_[slot][2];
        buttons_[slot * 2 + 1] = (uint32_t(switches_[slot][3]) << 8) | switches_[slot][4];
        ++slot;
    }
    return 0;
}

// Returns 2 for a bad board and 1 for a bad slot. Slots 2 and 3 are accepted although just two
// counters exist per board; the coin methods answer 0 for them.
int OrbIO_FastIO::CheckCoinArguments(int board, int slot) {
    if (board < 0 || board > 1) return 2;
    if (slot < 0 || slot > 3) return 1;
    return 0;
}

int OrbIO_FastIO::ReadCoinCounter(int board, int slot) {
    if (CheckCoinArguments(board, slot) != 0) return -1;
    if (slot > 1) return 0;
    uint16_t word = current_.board[board].coin[slot];
    // Either of the top two bits marks the count as unusable; ReadCoinCondition returns those
    // bits.
    if (word & 0xC000) return -1;
    return word & 0x3FFF;
}

int OrbIO_FastIO::ReadCoinCondition(int board, int slot) {
    if (CheckCoinArguments(board, slot) != 0) return 4;
    if (slot > 1) return 0;
    return (current_.board[board].coin[slot] >> 14) & 3;
}

// Staged until the next Poll writes it. Calls before then add up and are held within 16 bits:
// 32760 plus 10 becomes 32767 instead of wrapping to a negative number.
int OrbIO_FastIO::AddCoinCounterDelta(int board, int slot, int delta) {
    int r = CheckCoinArguments(board, slot);
    if (r != 0) return r;
    if (slot > 1) return 0;
    int16_t& d = staged_.board[board].coinDelta[slot];
    d = int16_t(std::max(-32768, std::min(32767, int(d) + delta)));
    return 0;
}

void OrbIO_FastIO::SetOutputWord(int board, uint32_t value) {
    if (board == 0 || board == 1) staged_.board[board].output[0] = value;
}

// Runs on the bus thread. Returns how many reply bytes the request used, report byte included, so
// the walk finds the next reply; an unknown request or a reply that is too short ends the walk
// with -1, before any byte past the end is read.
int OrbIO_FastIO::onControlReply(const uint8_t* request, int requestLen, const uint8_t* reply,
                                 int replyLen) {
    if (requestLen < 1) return -1;
    int used;
    switch (request[0]) {
    case 0x01: used = 3; break;
    case 0x02: case 0x06: case 0x08: used = 2; break;
    case 0x00: case 0x03: case 0x04: case 0x05: case 0x07: used = 1; break;
    default: return -1;
    }
    if (used > replyLen) return -1;
    if (request[0] == 0x01) controlStatus_ = reply[1];
    return used;
}

// Static because the bus takes a plain function pointer. With no object or no reader to ask, it
// uses up just the report byte.
int OrbIO_FastIO::ReplyHook(int node, const uint8_t* request, int requestLen, const uint8_t* reply,
                            int replyLen) {
    OrbIO_FastIO* io = fastIO(gIO.load());
    if (replyLen < 1) return -1;
    if (!io) return 1;
    if (node != 0) {
        // Refusals too: the reader drops what the frame did not confirm.
        RFIDReader* r = io->cardReader();
        return r ? r->OnNodeData(node, request, requestLen, reply, replyLen) : 1;
    }
    // A report other than 1 is taken to carry no data, so only its own byte is consumed and
    // controlStatus_ keeps its value.
    if (reply[0] != 1) return 1;
    return io->onControlReply(request, requestLen, reply, replyLen);
}
