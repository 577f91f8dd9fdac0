// JVS bus master: one bus per process, run by its own thread. The main thread
// queues requests per node while the state is 1 and releases the frame; the
// bus thread sends one packet per node and hands the replies to the hook.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Clock;
}

enum {
    JVS_STATE_STOPPED = -1,
    JVS_STATE_STARTING = 0,
    JVS_STATE_DONE = 1,
    JVS_STATE_RELEASED = 2,
    JVS_STATE_HANDLING = 3,
    JVS_STATE_TOO_MANY_NODES = -2,
    JVS_STATE_ERROR = -3,
};

enum { JVS_MAX_LISTS = 33, JVS_MAX_RECORDS = 32, JVS_LIST_BYTES = 255, JVS_LIST_REQUESTS = 255 };

// What a node told about itself during the survey.
struct JvsNodeRecord {
    char ident[256];          // identification text, zero-terminated
    uint8_t commandRevision;  // request 0x11
    uint8_t jvsRevision;      // request 0x12
    uint8_t commVersion;      // request 0x13
    uint8_t features[32][4];  // entry c holds feature code c and its three parameters
};
static_assert(sizeof(JvsNodeRecord) == 387, "node record layout");

// Called on the bus thread for each queued request of a node, with the
// request's bytes and the reply from the request's report byte on
// (replyLen bytes remain). Returns the reply bytes the request used, or a
// negative value to stop the walk.
typedef int (*JvsReplyHook)(int node, const uint8_t* request, int requestLen,
                            const uint8_t* reply, int replyLen);

// The byte line under the bus: the serial port, or a stand-in.
class JvsLine {
public:
    virtual ~JvsLine() = default;
    virtual bool write(const uint8_t* data, size_t len) = 0;
    // Bytes waiting (up to max), else waits for one up to the read time-out:
    // the count, 0 on time-out, -1 on failure.
    virtual int read(uint8_t* buf, size_t max) = 0;
    virtual void flushInput() = 0;
    virtual bool setRts(bool on) = 0;
    // The sense line: 1 set, 0 clear, -1 unknown.
    virtual int sense() = 0;
};

// Limits of one reply read: a line that keeps delivering bytes without a
// packet for this many bytes (a reply is at most 2 + 2 * 255 bytes on the
// wire) or this long counts as a bad reply.
enum { JVS_REPLY_BYTE_LIMIT = 1024, JVS_REPLY_DEADLINE_MS = 100 };

// After an error the bus resets and addresses its nodes again, first after
// this long, each failed attempt doubling the wait up to the longest; an
// attempt that a node refused (it answered) waits the first again. The
// state stays negative until the nodes answer.
enum { JVS_RETRY_FIRST_MS = 1000, JVS_RETRY_LONGEST_MS = 30000 };

// A node served in this process (the desk cabinet's): how far it has got with
// what the bus wrote to it. While it has not taken every byte written, or has
// sent bytes the bus has not read yet, an answer is on its way and the bus
// waits for it instead of counting a time-out; only a node that makes no
// progress for JVS_NODE_STALL_MS counts as silent.
class JvsNodeWatch {
public:
    virtual ~JvsNodeWatch() = default;
    // Bytes taken from the line and answered so far (a count that only grows).
    virtual uint64_t bytesTaken() = 0;
    // Bytes sent to the bus so far.
    virtual uint64_t bytesSent() = 0;
};
enum { JVS_NODE_STALL_MS = 10000 };

// Opens the port and starts the bus thread: 1, or 0 on failure.
int JvsStart(const char* port, JvsReplyHook hook);
// Starts the bus thread on a line of the caller's (kept until the stop): 1 or 0.
int JvsStartOn(std::unique_ptr<JvsLine> line, JvsReplyHook hook);
// Ends the bus thread and closes the port; 1.
int JvsStop();
// The bus state (JVS_STATE_*), -1 when not started.
int JvsGetState();
// Number of addressed nodes.
int JvsGetNodeCount();
// Record of addressed node n (1-31); index 0 is the control node's (empty).
const JvsNodeRecord* JvsGetNodeRecord(int index);
// Appends one request to a node's list (len 0 empties it): 1, or 0 when full.
int JvsQueue(int node, const uint8_t* bytes, int len);
// Bytes of the n-th queued request of a node, or null.
const uint8_t* JvsGetRequest(int node, int n, int* len);
// Hands the queued frame to the bus thread: 1 in state 1, else 0.
int JvsRelease();
// Queues the control node's requests (0x01 0x02) alone and releases: 1 or 0.
int JvsSendControlRequests();
// Sends 0x05 with the value, then 0x04, to the control node, one second
// apart: 1, or 0 when the bus is not running.
int JvsTimedCommand(uint16_t value);
// Clock for all sleeps and time-outs of the bus (null: the system clock).
// Takes effect at the next start.
void JvsSetClock(platform::Clock* clock);
// The clock set there (the system clock by default).
platform::Clock& JvsClock();
// Watches the node on the line (null: none, a board's timing holds). Set it
// before the bus first writes to that node; the watch must outlive its use
// here (unset it before destroying it).
void JvsSetNodeWatch(JvsNodeWatch* watch);
// What the bus last reported of its errors (empty while none was seen).
std::string JvsLastError();

// Wire form of a master packet: sync, address, escaped length, data and checksum.
std::vector<uint8_t> JvsEncodePacket(uint8_t address, const uint8_t* data, size_t len);
