// JVS node chain on a pseudo-terminal: a control node at address 0 and a
// chain of addressable nodes (card readers or plain I/O nodes), with fault
// injection and a log of every packet and line change.
#pragma once
#include <atomic>
#include <deque>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/clock.h"
#include "platform/serial/modem_lines.h"

namespace jvssim {

enum class NodeKind { Reader, Plain };

enum class Fault {
    BadChecksum,   // reply with a wrong checksum
    Status3,       // "bad checksum seen" status, request not handled
    Silence,       // no reply at all
    WrongAddress,  // reply not addressed to the master
    Status2,       // unsupported-command status
    Babble,        // from this reply on, bytes that never form a packet, until cleared
};

// Fault names of the command line ("checksum", "status3", "silence",
// "address", "status2", "babble"); false for an unknown name.
bool parseFault(const std::string& name, Fault& out);

struct LogEntry {
    enum Kind { Packet, Reply, Rts, Sense } kind = Packet;
    uint32_t timeMs = 0;           // time on the simulator's clock
    uint8_t address = 0;        // packet: destination; reply: replying node
    std::vector<uint8_t> data;  // decoded data bytes (packet or reply)
    std::vector<uint8_t> raw;   // bytes as on the wire
    int value = 0;              // Rts/Sense: new level; Packet: 1 when the checksum held
    bool sensitive = false;     // carries card data
};

class JvsSim {
public:
    explicit JvsSim(std::vector<NodeKind> chain = {NodeKind::Reader},
                    platform::Clock* clock = nullptr);
    ~JvsSim();
    JvsSim(const JvsSim&) = delete;
    JvsSim& operator=(const JvsSim&) = delete;

    // Creates the pseudo-terminal (raw) and its modem-line file in a private
    // directory and starts answering.
    bool start();
    void stop();
    // Before the start: off, RTS changes are logged when the next input
    // comes or the log is read, with the time of that look, by no thread of
    // their own (on by default: as they come).
    void setRtsWatch(bool on) { rtsWatch_ = on; }
    const std::string& devicePath() const { return device_; }
    const std::string& linesPath() const { return linesPath_; }

    // Card readers, numbered in chain order among the reader nodes.
    void presentCard(int reader, const uint8_t block[24]);
    void removeCard(int reader);
    void setReaderError(int reader, bool on);
    // The reader answers its data request (0x61) with report 2.
    void setRefuseData(int reader, bool on);
    uint8_t readerOutput(int reader) const;
    void setBoardStatus(uint8_t v);

    // The next `count` replies (of the node at `address`, -1 any) get the fault.
    void injectFault(Fault f, int count, int address = -1);
    // Drops pending faults and ends a babble.
    void clearFaults();
    // Takes each chunk of bytes this long (real time) after it came, as a
    // node thread kept from running by a busy machine.
    void setLag(int ms) { lagMs_ = ms; }
    // Holds the sense line at 0 or 1; -1 follows the chain.
    void forceSense(int level);
    // Identification text and features of addressable node i (chain order).
    void setIdent(int node, const std::string& text);
    std::string ident(int node) const;

    // The log keeps the newest entries up to a limit (20000 by default).
    std::vector<LogEntry> log() const;
    // Hands over the entries logged so far and clears the log.
    std::vector<LogEntry> takeLog();
    void clearLog();
    void setLogLimit(size_t entries);
    // The log as text lines; card data masked.
    std::string formatLog() const;
    static std::string format(const std::vector<LogEntry>& entries);
    // Number of master packets seen so far.
    size_t packetCount() const;
    // Bytes taken from the line and answered, and bytes sent, so far (a
    // byte counts as taken once whatever it called for has been sent).
    uint64_t bytesTaken() const { return taken_.load(); }
    uint64_t bytesSent() const { return sent_.load(); }

private:
    struct Node {
        NodeKind kind;
        int address = 0;  // 0 unaddressed
        std::string ident;
        std::vector<uint8_t> features;
        bool card = false;
        bool error = false;
        bool refuseData = false;
        uint8_t block[24] = {};
        uint8_t output = 0;
        std::vector<uint8_t> lastReply;
    };
    struct PendingFault {
        Fault fault;
        int count;
        int address;
    };

    void run();
    // Logs RTS changes as they come (the input thread logs those before its input).
    void watchRts();
    void logRtsChanges();  // mutex_ held
    void wake();
    void handleByte(uint8_t c);
    void handlePacket(uint8_t addr, const std::vector<uint8_t>& data, bool sumOk,
                      const std::vector<uint8_t>& raw);
    bool answer(Node* node, uint8_t addr, const std::vector<uint8_t>& data,
                std::vector<uint8_t>& reply, bool& sensitive);
    void sendReply(Node* node, uint8_t addr, std::vector<uint8_t> reply, bool sensitive,
                   bool remember);
    // The next reply to a packet for addr gets a status 2 or 3 fault.
    bool refusalNext(uint8_t addr) const;
    void updateSense();
    Node* nodeAt(uint8_t address);
    Node* readerNode(int reader);
    const Node* readerNode(int reader) const;
    void addLog(LogEntry e);

    platform::Clock* clock_;
    mutable std::mutex mutex_;
    std::vector<Node> nodes_;
    Node control_;
    Node* lastBroadcastReplier_ = nullptr;
    uint8_t boardStatus_ = 0x01;
    std::vector<PendingFault> faults_;
    int forcedSense_ = -1;
    int sense_ = -1;
    std::deque<LogEntry> log_;
    size_t logLimit_ = 20000;
    size_t packets_ = 0;

    int master_ = -1;
    int slave_ = -1;
    std::string dir_, device_, linesPath_;
    platform::ModemLines lines_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> babbling_{false};
    std::atomic<uint64_t> taken_{0}, sent_{0};
    std::atomic<int> lagMs_{0};
    std::thread thread_, rtsThread_;
    std::atomic<bool> rtsWatching_{false};
    bool rtsWatch_ = true;
    int wake_ = -1;  // eventfd: the stop
    uint32_t rtsSeen_ = 0;

    // Packet parser.
    enum { kWaitSync, kAddress, kLength, kData } rxState_ = kWaitSync;
    bool rxEscape_ = false;
    uint8_t rxAddr_ = 0;
    int rxLen_ = 0;
    uint8_t rxSum_ = 0;
    std::vector<uint8_t> rxData_, rxRaw_;
};

// Hex text of bytes ("E0 01 02").
std::string hex(const std::vector<uint8_t>& bytes);

}  // namespace jvssim
