#include "arcade/io/jvs_bus.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/serial/clock.h"
#include "platform/serial/serial_line.h"

namespace {

constexpr uint8_t kSync = 0xE0;
constexpr uint8_t kEscape = 0xD0;
constexpr uint8_t kBroadcast = 0xFF;
constexpr int kMaxTries = 5;
constexpr int kMaxNodes = 30;
constexpr int kMaxResets = 10;
constexpr uint32_t kResetSleepMs = 1000;
constexpr uint32_t kTimedSleepMs = 1000;

struct RequestList {
    uint8_t bytes[JVS_LIST_BYTES + 1];
    uint16_t start[JVS_LIST_REQUESTS + 1];
    int length;
    int count;
};

// The serial port as the bus's line.
class SerialJvsLine : public JvsLine {
public:
    explicit SerialJvsLine(platform::Clock* clock) : line_(clock) {}
    bool open(const char* port) { return line_.open(port); }
    bool write(const uint8_t* data, size_t len) override { return line_.write(data, len); }
    int read(uint8_t* buf, size_t max) override { return line_.read(buf, max); }
    void flushInput() override { line_.flushInput(); }
    bool setRts(bool on) override { return line_.setRts(on); }
    int sense() override { return line_.sense(); }

private:
    platform::SerialLine line_;
};

struct Bus {
    std::mutex lock;  // guards state
    std::condition_variable changed;
    int state = JVS_STATE_STOPPED;
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    std::thread thread;
    std::unique_ptr<JvsLine> line;
    platform::Clock* clock = nullptr;
    JvsReplyHook hook = nullptr;
    std::atomic<int> nodeCountPlusOne{1};
    RequestList lists[JVS_MAX_LISTS];
    JvsNodeRecord records[JVS_MAX_RECORDS];
    std::vector<uint8_t> lastPacket;
    int resends = 0;
    // The last failure was a node's answer (a refusal, a bad status), not silence.
    bool refused = false;
    // Reply parser state.
    std::vector<uint8_t> rx;
    size_t rxPos = 0;
};

// Never destroyed: the I/O object may stop the bus from a static destructor.
Bus& bus() {
    static Bus* b = new Bus;
    return *b;
}

std::mutex gStartLock;  // serialises start and stop
platform::Clock* gClock = nullptr;

// The watched node (desk cabinet) and what the bus has written to it and
// read from it since the watch was set.
std::mutex gWatchLock;
JvsNodeWatch* gWatch = nullptr;
uint64_t gTakenBase = 0, gSentBase = 0;
std::atomic<uint64_t> gWritten{0}, gReceived{0};

std::mutex gErrorLock;
std::string gLastError;

// Keeps the reason of a failure for the report (bus thread).
void failure(const char* format, ...) {
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::lock_guard<std::mutex> g(gErrorLock);
    gLastError = text;
}

std::string lastError() {
    std::lock_guard<std::mutex> g(gErrorLock);
    return gLastError;
}

platform::Clock& busClock() { return bus().clock ? *bus().clock : platform::systemClock(); }

// Where the watched node is: `behind` while an answer to what the bus wrote
// is still on its way; `mark` moves whenever the node gets on.
struct NodeProgress {
    bool watched = false;
    bool behind = false;
    uint64_t mark = 0;
};

NodeProgress nodeProgress() {
    std::lock_guard<std::mutex> g(gWatchLock);
    NodeProgress p;
    if (!gWatch) return p;
    p.watched = true;
    // Taken first: a node sends its answer before it counts the bytes taken.
    const uint64_t taken = gWatch->bytesTaken() - gTakenBase;
    const uint64_t sent = gWatch->bytesSent() - gSentBase;
    p.behind = taken < gWritten.load() || sent > gReceived.load();
    p.mark = taken + sent;
    return p;
}

// A wait on the watched node: goes on while its answer is on its way and the
// node has moved within the stall limit.
class NodeWait {
public:
    bool stillComing() {
        NodeProgress p = nodeProgress();
        if (!p.behind) return false;
        const uint32_t now = busClock().nowMs();
        if (!seen_ || p.mark != mark_) {
            seen_ = true;
            mark_ = p.mark;
            since_ = now;
            return true;
        }
        return now - since_ < uint32_t(JVS_NODE_STALL_MS);
    }

private:
    bool seen_ = false;
    uint64_t mark_ = 0;
    uint32_t since_ = 0;
};

void setState(int s) {
    Bus& b = bus();
    {
        std::lock_guard<std::mutex> g(b.lock);
        b.state = s;
    }
    b.changed.notify_all();
}

int getState() {
    Bus& b = bus();
    std::lock_guard<std::mutex> g(b.lock);
    return b.state;
}

void emptyList(int node) {
    RequestList& l = bus().lists[node];
    l.length = 0;
    l.count = 0;
}

// Sleeps in short steps so that a stop request is seen; false when stopping.
bool pause(uint32_t ms) {
    Bus& b = bus();
    while (ms > 0 && !b.stop) {
        uint32_t step = ms > 10 ? 10 : ms;
        busClock().sleepMs(step);
        ms -= step;
    }
    return !b.stop;
}

// A watched node's late answer is read and dropped before the next packet,
// so that it is never taken for the reply to that one (a flush would lose
// the count of what the node sent).
void drainWatched() {
    Bus& b = bus();
    NodeWait wait;
    uint8_t buf[platform::SerialLine::kBufferSize];
    int left = JVS_REPLY_BYTE_LIMIT;
    while (!b.stop && left > 0 && wait.stillComing()) {
        int n = b.line->read(buf, sizeof(buf));
        if (n < 0) return;
        gReceived += uint64_t(n);
        left -= n;
    }
}

// Waits until the clock has moved on by ms (on the desk's clock, whose long
// sleeps are short, real time too); false when stopping.
bool waitClock(uint32_t ms) {
    Bus& b = bus();
    const uint32_t start = busClock().nowMs();
    while (!b.stop && busClock().nowMs() - start < ms) busClock().sleepMs(1);
    return !b.stop;
}

bool sendRaw(const std::vector<uint8_t>& wire) {
    Bus& b = bus();
    if (nodeProgress().watched)
        drainWatched();
    else
        b.line->flushInput();
    b.rx.clear();
    b.rxPos = 0;
    if (!b.line->write(wire.data(), wire.size())) {
        failure("the line refused a write");
        return false;
    }
    gWritten += wire.size();
    return true;
}

bool sendPacket(uint8_t address, const uint8_t* data, size_t len) {
    Bus& b = bus();
    b.lastPacket = JvsEncodePacket(address, data, len);
    b.resends = 0;
    return sendRaw(b.lastPacket);
}

enum ReadResult { kGood, kRetry, kFail };

// Reads one reply packet addressed to the master; kRetry on a bad checksum
// or silence.
ReadResult readPacket(std::vector<uint8_t>& data) {
    Bus& b = bus();
    enum { kWaitSync, kAddress, kLength, kData } st = kWaitSync;
    bool escaped = false;
    int length = 0;
    uint8_t sum = 0;
    data.clear();
    // A line that babbles never ends a read: bytes and time are bounded.
    // The time is a board's: a watched node is waited for while it gets on.
    int bytesLeft = JVS_REPLY_BYTE_LIMIT;
    NodeWait wait;
    uint32_t start = busClock().nowMs();
    for (;;) {
        if (b.stop) return kFail;
        if (busClock().nowMs() - start > JVS_REPLY_DEADLINE_MS) {
            if (!wait.stillComing()) return kRetry;
            start = busClock().nowMs();
        }
        if (b.rxPos >= b.rx.size()) {
            b.rx.resize(platform::SerialLine::kBufferSize);
            int n = b.line->read(b.rx.data(), b.rx.size());
            if (n <= 0) {
                b.rx.clear();
                b.rxPos = 0;
                if (n < 0) {
                    failure("the line failed a read");
                    return kFail;
                }
                if (wait.stillComing()) continue;
                return kRetry;
            }
            gReceived += uint64_t(n);
            b.rx.resize(size_t(n));
            b.rxPos = 0;
        }
        if (bytesLeft-- <= 0) return kRetry;
        uint8_t c = b.rx[b.rxPos++];
        if (c == kSync) {
            st = kAddress;
            escaped = false;
            data.clear();
            continue;
        }
        if (st == kWaitSync) continue;
        if (c == kEscape) {
            escaped = true;
            continue;
        }
        if (escaped) {
            c = uint8_t(c + 1);
            escaped = false;
        }
        switch (st) {
        case kAddress:
            st = c == 0 ? kLength : kWaitSync;  // not for the master: ignored
            break;
        case kLength:
            length = c;
            sum = c;
            if (length == 0) return kRetry;
            st = kData;
            break;
        case kData:
            if (int(data.size()) < length - 1) {
                data.push_back(c);
                sum = uint8_t(sum + c);
            } else {
                return (c == sum && !data.empty()) ? kGood : kRetry;
            }
            break;
        default:
            break;
        }
    }
}

// Reads the reply to the last packet, resending or asking for a retransmit
// as needed. True with the reply's data (status byte first).
bool readReply(uint8_t address, std::vector<uint8_t>& data) {
    Bus& b = bus();
    for (;;) {
        if (b.stop) return false;
        ReadResult r = readPacket(data);
        if (r == kFail) return false;
        if (r == kGood) {
            uint8_t status = data[0];
            if (status < 1 || status > 4) {
                failure("node %d answered with status %d", address, status);
                b.refused = true;
                return false;
            }
            if (status != 3) return true;
            // The node saw a bad checksum: send the packet again.
            if (++b.resends > kMaxTries) {
                failure("node %d kept reporting bad checksums", address);
                b.refused = true;
                return false;
            }
            if (!sendRaw(b.lastPacket)) return false;
            continue;
        }
        if (++b.resends > kMaxTries) {
            if (address == kBroadcast)
                failure("no good reply to a broadcast in %d tries", kMaxTries + 1);
            else
                failure("no good reply from node %d in %d tries", address, kMaxTries + 1);
            return false;
        }
        const uint8_t retransmit = 0x2F;
        if (!sendRaw(JvsEncodePacket(address, &retransmit, 1))) return false;
    }
}

bool exchange(uint8_t address, const uint8_t* data, size_t len, std::vector<uint8_t>& reply) {
    if (!sendPacket(address, data, len)) return false;
    return readReply(address, reply);
}

bool exchangeOk(uint8_t address, const uint8_t* data, size_t len, std::vector<uint8_t>& reply) {
    if (!exchange(address, data, len, reply)) return false;
    if (reply.size() >= 2 && reply[0] == 1 && reply[1] == 1) return true;
    failure("node %d refused request %02X", address, data[0]);
    bus().refused = true;
    return false;
}

// The start: reset, addressing and survey. JVS_STATE_DONE when the nodes
// answered, else the failed state (JVS_STATE_STOPPED when stopping). An
// attempt after an error leaves the request lists to the main thread, which
// may touch them while the state is negative.
int startUp(bool again) {
    Bus& b = bus();
    if (!again)
        for (int i = 0; i < JVS_MAX_LISTS; ++i) emptyList(i);
    std::memset(b.records, 0, sizeof(b.records));
    b.nodeCountPlusOne = 1;

    // Reset until some node pulls the sense line.
    const uint8_t reset[2] = {0xF0, 0xD9};
    int resets = 0;
    do {
        if (!sendPacket(kBroadcast, reset, sizeof(reset))) return JVS_STATE_ERROR;
        if (!pause(kResetSleepMs)) return JVS_STATE_STOPPED;
        // A watched node has taken the reset before its sense line counts.
        NodeWait wait;
        while (!b.stop && wait.stillComing()) busClock().sleepMs(1);
        ++resets;
    } while (b.line->sense() == 1 && resets < kMaxResets);
    if (b.stop) return JVS_STATE_STOPPED;
    if (b.line->sense() == 1) {
        failure("no node on the bus (sense line still set after %d resets)", kMaxResets);
        return JVS_STATE_ERROR;
    }

    std::vector<uint8_t> reply;
    for (int n = 1;; ++n) {
        const uint8_t assign[2] = {0xF1, uint8_t(n)};
        if (!exchangeOk(kBroadcast, assign, sizeof(assign), reply)) return JVS_STATE_ERROR;
        b.nodeCountPlusOne = n + 1;
        if (b.line->sense() == 1) break;
        if (n == kMaxNodes) {
            const uint8_t extra[2] = {0xF1, uint8_t(n + 1)};
            exchange(kBroadcast, extra, sizeof(extra), reply);
            b.nodeCountPlusOne = n + 2;
            failure("more than %d nodes on the bus", kMaxNodes);
            return JVS_STATE_TOO_MANY_NODES;
        }
        if (b.stop) return JVS_STATE_STOPPED;
    }

    const int nodes = b.nodeCountPlusOne - 1;
    for (int n = 1; n <= nodes; ++n) {
        const uint8_t req = 0x10;
        if (!exchangeOk(uint8_t(n), &req, 1, reply)) return JVS_STATE_ERROR;
        JvsNodeRecord& rec = b.records[n];
        size_t i = 0;
        for (size_t p = 2; p < reply.size() && reply[p] != 0 && i < sizeof(rec.ident) - 1; ++p)
            rec.ident[i++] = char(reply[p]);
        rec.ident[i] = 0;
    }
    for (uint8_t req = 0x11; req <= 0x13; ++req) {
        for (int n = 1; n <= nodes; ++n) {
            if (!exchangeOk(uint8_t(n), &req, 1, reply)) return JVS_STATE_ERROR;
            uint8_t v = reply.size() > 2 ? reply[2] : 0;
            JvsNodeRecord& rec = b.records[n];
            if (req == 0x11) rec.commandRevision = v;
            if (req == 0x12) rec.jvsRevision = v;
            if (req == 0x13) rec.commVersion = v;
        }
    }
    for (int n = 1; n <= nodes; ++n) {
        const uint8_t req = 0x14;
        if (!exchangeOk(uint8_t(n), &req, 1, reply)) return JVS_STATE_ERROR;
        JvsNodeRecord& rec = b.records[n];
        std::memset(rec.features, 0, sizeof(rec.features));
        for (size_t p = 2; p + 4 <= reply.size(); p += 4) {
            uint8_t code = reply[p];
            if (code >= 1 && code <= 31) std::memcpy(rec.features[code], &reply[p], 4);
        }
    }
    return b.stop ? JVS_STATE_STOPPED : JVS_STATE_DONE;
}

// One released frame: a packet per node with requests, replies to the hook.
bool runFrame() {
    Bus& b = bus();
    std::vector<uint8_t> reply;
    for (int node = 0; node < b.nodeCountPlusOne && node < JVS_MAX_LISTS; ++node) {
        RequestList& l = b.lists[node];
        if (l.count == 0) continue;
        if (l.length >= 254) continue;  // does not fit a packet
        if (!sendPacket(uint8_t(node), l.bytes, size_t(l.length))) return false;
        setState(JVS_STATE_HANDLING);
        if (!readReply(uint8_t(node), reply)) return false;
        if (reply[0] != 1) {
            failure("node %d answered a frame with status %d", node, reply[0]);
            b.refused = true;
            return false;
        }
        if (!b.hook) continue;
        int pos = 1;
        const int total = int(reply.size());
        for (int i = 0; i < l.count && pos < total; ++i) {
            int start = l.start[i];
            int end = i + 1 < l.count ? l.start[i + 1] : l.length;
            int used = b.hook(node, l.bytes + start, end - start, reply.data() + pos, total - pos);
            if (used < 0 || used > total - pos) break;
            pos += used;
        }
    }
    return true;
}

// One run of the bus: the start, then frames until an error or the stop.
// The state it ended in; `ready` tells whether the nodes answered the start.
int runBus(bool again, bool& ready) {
    Bus& b = bus();
    ready = false;
    b.refused = false;
    int s = startUp(again);
    if (s != JVS_STATE_DONE) return s;
    ready = true;
    if (again)
        std::fprintf(stderr, "JVS bus: ready again, %d node(s)\n", b.nodeCountPlusOne - 1);
    while (!b.stop) {
        setState(JVS_STATE_DONE);
        b.line->setRts(false);
        {
            // Woken by the release or the stop (both notify under the lock).
            std::unique_lock<std::mutex> g(b.lock);
            b.changed.wait(g, [&] { return b.stop || b.state == JVS_STATE_RELEASED; });
        }
        if (b.stop) break;
        b.line->setRts(true);
        if (b.line->sense() == 0) {
            failure("sense line dropped: the nodes lost their addresses");
            return JVS_STATE_ERROR;
        }
        if (!runFrame()) return b.stop ? JVS_STATE_STOPPED : JVS_STATE_ERROR;
    }
    return JVS_STATE_STOPPED;
}

// Runs the bus until the stop. An error shows in the state (negative) and
// the bus starts again after a wait that doubles with every failed attempt,
// back to the first after the nodes answered the start or refused a request:
// a node that refuses is there, and is asked again soon.
void threadMain() {
    Bus& b = bus();
    sched_param sp{};
    sp.sched_priority = sched_get_priority_min(SCHED_FIFO) + 1;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);  // best effort

    uint32_t wait = JVS_RETRY_FIRST_MS;
    bool failed = false;
    for (;;) {
        bool ready = false;
        int s = runBus(failed, ready);
        if (b.stop || s == JVS_STATE_STOPPED) return;
        if (ready || b.refused) wait = JVS_RETRY_FIRST_MS;
        std::fprintf(stderr, "JVS bus: %s; resetting the bus in %u s\n", lastError().c_str(),
                     unsigned(wait / 1000));
        setState(s);
        failed = true;
        if (!waitClock(wait)) return;
        wait = std::min<uint32_t>(wait * 2, JVS_RETRY_LONGEST_MS);
    }
}

// Waits until the state is 1: false when it turns negative or the bus stops.
bool waitDone() {
    Bus& b = bus();
    std::unique_lock<std::mutex> g(b.lock);
    for (;;) {
        if (!b.started || b.stop || b.state < 0) return false;
        if (b.state == JVS_STATE_DONE) return true;
        b.changed.wait_for(g, std::chrono::milliseconds(5));
    }
}

bool mainMayTouchLists() {
    if (!bus().started) return true;
    int s = getState();
    return s == JVS_STATE_DONE || s < 0;
}

int startOn(std::unique_ptr<JvsLine> line, JvsReplyHook hook);

}  // namespace

std::vector<uint8_t> JvsEncodePacket(uint8_t address, const uint8_t* data, size_t len) {
    std::vector<uint8_t> out;
    out.reserve(len * 2 + 6);
    auto put = [&](uint8_t c) {
        if (c == kSync || c == kEscape) {
            out.push_back(kEscape);
            out.push_back(uint8_t(c - 1));
        } else {
            out.push_back(c);
        }
    };
    out.push_back(kSync);
    out.push_back(address);
    uint8_t length = uint8_t(len + 1);
    uint8_t sum = uint8_t(address + length);
    put(length);
    for (size_t i = 0; i < len; ++i) {
        put(data[i]);
        sum = uint8_t(sum + data[i]);
    }
    put(sum);
    return out;
}

int JvsStart(const char* port, JvsReplyHook hook) {
    std::lock_guard<std::mutex> g(gStartLock);
    Bus& b = bus();
    if (b.started || !port) return 0;
    std::unique_ptr<SerialJvsLine> line(new SerialJvsLine(gClock));
    if (!line->open(port)) return 0;
    return startOn(std::move(line), hook);
}

int JvsStartOn(std::unique_ptr<JvsLine> line, JvsReplyHook hook) {
    std::lock_guard<std::mutex> g(gStartLock);
    Bus& b = bus();
    if (b.started || !line) return 0;
    return startOn(std::move(line), hook);
}

namespace {

int startOn(std::unique_ptr<JvsLine> line, JvsReplyHook hook) {
    Bus& b = bus();
    b.clock = gClock;
    b.line = std::move(line);
    b.hook = hook;
    b.stop = false;
    for (int i = 0; i < JVS_MAX_LISTS; ++i) emptyList(i);
    b.nodeCountPlusOne = 1;
    setState(JVS_STATE_STARTING);
    b.started = true;
    try {
        b.thread = std::thread(threadMain);
    } catch (...) {
        b.started = false;
        b.line.reset();
        setState(JVS_STATE_STOPPED);
        return 0;
    }
    return 1;
}

}  // namespace

int JvsStop() {
    std::lock_guard<std::mutex> g(gStartLock);
    Bus& b = bus();
    {
        std::lock_guard<std::mutex> l(b.lock);
        b.stop = true;
    }
    b.changed.notify_all();
    if (b.thread.joinable()) b.thread.join();
    b.line.reset();
    b.started = false;
    b.hook = nullptr;
    setState(JVS_STATE_STOPPED);
    return 1;
}

int JvsGetState() {
    if (!bus().started) return JVS_STATE_STOPPED;
    return getState();
}

int JvsGetNodeCount() {
    Bus& b = bus();
    if (!b.started) return 0;
    int s = getState();
    if (s == JVS_STATE_STARTING) return 0;
    return b.nodeCountPlusOne - 1;
}

const JvsNodeRecord* JvsGetNodeRecord(int index) {
    if (index < 0 || index >= JVS_MAX_RECORDS) return nullptr;
    return &bus().records[index];
}

int JvsQueue(int node, const uint8_t* bytes, int len) {
    if (node < 0) return 0;
    if (node >= JVS_MAX_LISTS) node = JVS_MAX_LISTS - 1;
    if (!mainMayTouchLists()) return 0;
    if (!bytes || len <= 0) {
        emptyList(node);
        return 1;
    }
    RequestList& l = bus().lists[node];
    if (l.count >= JVS_LIST_REQUESTS || l.length + len > JVS_LIST_BYTES) return 0;
    l.start[l.count++] = uint16_t(l.length);
    std::memcpy(l.bytes + l.length, bytes, size_t(len));
    l.length += len;
    return 1;
}

const uint8_t* JvsGetRequest(int node, int n, int* len) {
    if (node < 0) return nullptr;
    if (node >= JVS_MAX_LISTS) node = JVS_MAX_LISTS - 1;
    RequestList& l = bus().lists[node];
    if (n < 0 || n >= l.count) return nullptr;
    int end = n + 1 < l.count ? l.start[n + 1] : l.length;
    if (len) *len = end - l.start[n];
    return l.bytes + l.start[n];
}

int JvsRelease() {
    Bus& b = bus();
    if (!b.started) return 0;
    {
        std::lock_guard<std::mutex> g(b.lock);
        if (b.state != JVS_STATE_DONE) return 0;
        b.state = JVS_STATE_RELEASED;
    }
    b.changed.notify_all();
    return 1;
}

int JvsSendControlRequests() {
    if (JvsGetState() != JVS_STATE_DONE) return 0;
    const uint8_t req[2] = {0x01, 0x02};
    JvsQueue(0, nullptr, 0);
    JvsQueue(0, req, 2);
    return JvsRelease();
}

int JvsTimedCommand(uint16_t value) {
    if (!bus().started || !waitDone()) return 0;
    const uint8_t set[3] = {0x05, uint8_t(value >> 8), uint8_t(value & 0xFF)};
    JvsQueue(0, nullptr, 0);
    JvsQueue(0, set, 3);
    if (!JvsRelease() || !waitDone()) return 0;
    busClock().sleepMs(kTimedSleepMs);
    if (!waitDone()) return 0;
    const uint8_t apply = 0x04;
    JvsQueue(0, nullptr, 0);
    JvsQueue(0, &apply, 1);
    if (!JvsRelease() || !waitDone()) return 0;
    busClock().sleepMs(kTimedSleepMs);
    return 1;
}

void JvsSetNodeWatch(JvsNodeWatch* watch) {
    std::lock_guard<std::mutex> g(gWatchLock);
    gWatch = watch;
    gTakenBase = watch ? watch->bytesTaken() : 0;
    gSentBase = watch ? watch->bytesSent() : 0;
    gWritten = 0;
    gReceived = 0;
}

std::string JvsLastError() { return lastError(); }

void JvsSetClock(platform::Clock* c) {
    std::lock_guard<std::mutex> g(gStartLock);
    gClock = c;
}

platform::Clock& JvsClock() {
    std::lock_guard<std::mutex> g(gStartLock);
    return gClock ? *gClock : platform::systemClock();
}
