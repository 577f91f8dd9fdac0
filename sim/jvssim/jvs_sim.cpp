/*
 * Simulates a chain of JVS nodes behind a pseudo-terminal, with the RTS and sense lines kept in a
 * separate line file. The run thread reads the terminal's master side and feeds handleByte, which
 * unescapes bytes and frames packets. handlePacket then deals with addressing, answer builds the
 * reply, and sendReply applies injected faults and writes it out. An optional second thread logs
 * RTS changes as they happen. mutex_ guards nodes, faults and log between these threads and the
 * callers that change or inspect the simulation.
 */
#include "sim/jvssim/jvs_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace jvssim {

namespace {
constexpr uint8_t kSync = 0xE0;
constexpr uint8_t kEscape = 0xD0;

// Sends E0 as D0 DF and D0 as D0 CF, so a data byte cannot be taken for a packet start. handleByte
// undoes the same scheme by adding 1.
void putEscaped(std::vector<uint8_t>& out, uint8_t c) {
    if (c == kSync || c == kEscape) {
        out.push_back(kEscape);
        out.push_back(uint8_t(c - 1));
    } else {
        out.push_back(c);
    }
}
}  // namespace

// Leaves out untouched when the name is unknown.
bool parseFault(const std::string& name, Fault& out) {
    static const struct {
        const char* name;
        Fault fault;
    } names[] = {{"checksum", Fault::BadChecksum}, {"status3", Fault::Status3},
                 {"silence", Fault::Silence},      {"address", Fault::WrongAddress},
                 {"status2", Fault::Status2},      {"babble", Fault::Babble}};
    for (const auto& n : names)
        if (name == n.name) {
            out = n.fault;
            return true;
        }
    return false;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    // Room for the longest piece: a space, two digits and the terminator.
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof(buf), i ? " %02X" : "%02X", bytes[i]);
        s += buf;
    }
    return s;
}

JvsSim::JvsSim(std::vector<NodeKind> chain, platform::Clock* clock)
    : clock_(clock ? clock : &platform::systemClock()) {
    // Each kind has its own numbering: a chain of Reader, Plain, Reader gets R0, N0 and R1.
    int readers = 0, plain = 0;
    for (NodeKind k : chain) {
        Node n;
        n.kind = k;
        if (k == NodeKind::Reader) {
            n.ident = "SIM;CARD READER;Ver1.00;R" + std::to_string(readers++);
            n.features = {0x10, 0x01, 0x00, 0x00};
        } else {
            n.ident = "SIM;I/O NODE;Ver1.00;N" + std::to_string(plain++);
            n.features = {0x01, 0x02, 0x0D, 0x00, 0x02, 0x02, 0x00, 0x00};
        }
        nodes_.push_back(n);
    }
    // Kept outside nodes_, so it takes no part in address assignment and does not affect the sense
    // line.
    control_.kind = NodeKind::Plain;
}

JvsSim::~JvsSim() { stop(); }

// An open master_ marks a running simulator, so a second start is refused. Once the directory
// exists, each failure goes through stop, which copes with a half-finished start.
bool JvsSim::start() {
    if (master_ >= 0) return false;
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/jvssim-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return false;
    dir_ = buf.data();
    linesPath_ = dir_ + "/lines";
    if (!lines_.create(linesPath_)) {
        stop();
        return false;
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        stop();
        return false;
    }
    char name[128];
    if (ptsname_r(master_, name, sizeof(name)) != 0) {
        stop();
        return false;
    }
    device_ = name;
    // Raw before anyone opens it: no echo, no line editing, no CR/LF changes.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // slave_ stays open until stop. With no slave open, reads on the master would fail with a
    // hangup, for instance between two runs of the program that uses the device.
    termios tio;
    if (slave_ < 0 || tcgetattr(slave_, &tio) != 0) {
        stop();
        return false;
    }
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Puts out the first level before either thread runs; nodes without an address pull it to
        // 0.
        updateSense();
    }
    // Lets stop end a poll that has no time limit. It is non-blocking, so wake cannot hang on a
    // full counter.
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
        stop();
        return false;
    }
    stop_ = false;
    // Takes the present count as the baseline, so changes from before the start are not logged.
    rtsSeen_ = lines_.rtsChanges();
    if (rtsWatch_) {
        // Set before the thread exists, so a stop that follows at once still keeps waking it until
        // watchRts clears the flag.
        rtsWatching_ = true;
        rtsThread_ = std::thread([this] { watchRts(); });
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

// Also cleans up after a failed start, hence the checks on each descriptor and path. The threads
// are joined first, because they use the descriptors and the line file that are released
// afterwards.
void JvsSim::stop() {
    stop_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    // The watcher may block just after its last look at stop_.
    while (rtsWatching_) {
        lines_.wakeRtsWaiters();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (rtsThread_.joinable()) rtsThread_.join();
    if (wake_ >= 0) ::close(wake_);
    wake_ = -1;
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    slave_ = master_ = -1;
    lines_.detach();
    if (!linesPath_.empty()) unlink(linesPath_.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
    dir_.clear();
    linesPath_.clear();
}

void JvsSim::wake() {
    if (wake_ < 0) return;
    uint64_t one = 1;
    ssize_t n = ::write(wake_, &one, sizeof(one));
    (void)n;  // a full counter wakes as well
}

void JvsSim::watchRts() {
    while (!stop_) {
        // Read before logging: if a change slips in between, the wait is given a count that is
        // already out of date instead of one that hides the change.
        const uint32_t seen = lines_.rtsChanges();
        {
            std::lock_guard<std::mutex> g(mutex_);
            logRtsChanges();
        }
        lines_.waitRtsChange(seen);
    }
    rtsWatching_ = false;
}

// Needs mutex_ held. Only a counter and the present level are available, so the levels in between
// are worked out backwards; the entries carry the time of this call, not that of each change.
void JvsSim::logRtsChanges() {
    uint32_t changes = lines_.rtsChanges();
    if (changes == rtsSeen_) return;
    // Every change since the last look, ending at the present level.
    uint32_t diff = changes - rtsSeen_;
    // The unsigned difference stays right when the counter wraps. Beyond 16 changes only the
    // latest 16 are logged.
    if (diff > 16) diff = 16;
    rtsSeen_ = changes;
    bool now = lines_.rts();
    for (uint32_t k = 0; k < diff; ++k) {
        LogEntry e;
        e.kind = LogEntry::Rts;
        e.timeMs = clock_->nowMs();
        // Levels alternate and the last entry must equal the present one: three changes ending at
        // 1 are logged as 1, 0, 1.
        e.value = (now ? 1 : 0) ^ int((diff - 1 - k) & 1);
        addLog(e);
    }
}

void JvsSim::run() {
    uint8_t buf[512];
    while (!stop_) {
        // Input or the stop; a babbling node keeps talking.
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
        // Without babble the thread sleeps until input or wake; with it, a 1 ms limit keeps the
        // noise coming.
        int r = poll(fds, 2, babbling_ ? 1 : -1);
        if (r > 0 && (fds[1].revents & POLLIN)) {
            // Reading resets the counter; otherwise each later poll would return at once.
            uint64_t count;
            ssize_t n = ::read(wake_, &count, sizeof(count));
            (void)n;
        }
        const pollfd& p = fds[0];
        {
            // Changes made before the input are logged before it.
            std::lock_guard<std::mutex> g(mutex_);
            logRtsChanges();
        }
        if (babbling_) {
            // Syncs, each cut off by the next before its length is reached.
            static const uint8_t noise[] = {kSync, 0x00, 0x20, 0x01, 0x02, 0x03, 0x04, 0x05};
            // The length byte announces 32 bytes but five follow. The poll with no wait skips the
            // write when the terminal's buffer is full, so an idle reader cannot block this thread
            // and with it stop.
            pollfd w{master_, POLLOUT, 0};
            if (poll(&w, 1, 0) > 0 && (w.revents & POLLOUT)) {
                ssize_t n = ::write(master_, noise, sizeof(noise));
                if (n > 0) sent_ += uint64_t(n);
            }
        }
        if (r <= 0 || !(p.revents & POLLIN)) continue;
        ssize_t n = ::read(master_, buf, sizeof(buf));
        // Delays the handling of the whole chunk, and so its replies, to imitate a slow node.
        if (n > 0 && lagMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(lagMs_.load()));
        for (ssize_t i = 0; i < n; ++i) handleByte(buf[i]);
        // Raised only after handling, so once the count includes a request, its reply has been
        // sent or dropped.
        if (n > 0) taken_ += uint64_t(n);
    }
}

// Runs only on the run thread, so the rx fields need no lock. Example: E0 01 02 10 13 is address
// 01, length 2, data 10 and checksum 01 + 02 + 10 = 13, all in hex.
void JvsSim::handleByte(uint8_t c) {
    if (c == kSync) {
        // A sync restarts framing in any state; a packet it cuts short is dropped without a log
        // entry.
        rxState_ = kAddress;
        rxEscape_ = false;
        rxData_.clear();
        rxRaw_.assign(1, c);
        return;
    }
    if (rxState_ == kWaitSync) return;
    rxRaw_.push_back(c);
    if (rxState_ == kAddress) {  // the master never escapes the address
        rxAddr_ = c;
        rxSum_ = c;
        rxState_ = kLength;
        return;
    }
    if (c == kEscape) {
        rxEscape_ = true;
        return;
    }
    if (rxEscape_) {
        c = uint8_t(c + 1);
        rxEscape_ = false;
    }
    if (rxState_ == kLength) {
        rxLen_ = c;
        rxSum_ = uint8_t(rxSum_ + c);
        // A length of 0 leaves no room even for the checksum, so the packet is ignored until the
        // next sync.
        rxState_ = rxLen_ == 0 ? kWaitSync : kData;
        return;
    }
    // The length counts the checksum too, so one byte less is data. With length 1 the next byte is
    // already the checksum and the data stays empty.
    if (int(rxData_.size()) < rxLen_ - 1) {
        rxData_.push_back(c);
        rxSum_ = uint8_t(rxSum_ + c);
        return;
    }
    rxState_ = kWaitSync;
    handlePacket(rxAddr_, rxData_, c == rxSum_, rxRaw_);
}

// Address 0 means the control node here, although nodes without an address also hold 0; those can
// be reached only by broadcast.
JvsSim::Node* JvsSim::nodeAt(uint8_t address) {
    if (address == 0) return &control_;
    for (Node& n : nodes_)
        if (n.address == address) return &n;
    return nullptr;
}

// Counts readers only: in Plain, Reader, Plain, Reader, reader 1 is the fourth node. Gives null
// when there is no such reader, which callers must check.
JvsSim::Node* JvsSim::readerNode(int reader) {
    int i = 0;
    for (Node& n : nodes_)
        if (n.kind == NodeKind::Reader && i++ == reader) return &n;
    return nullptr;
}

const JvsSim::Node* JvsSim::readerNode(int reader) const {
    return const_cast<JvsSim*>(this)->readerNode(reader);
}

// Needs mutex_ held, and must follow each change of an address or of the forced level. The level
// is 0 while a node lacks an address and 1 otherwise, also for an empty chain; a forced level
// overrides this. The line and the log are touched only on a change.
void JvsSim::updateSense() {
    int level = 1;
    for (const Node& n : nodes_)
        if (n.address == 0) level = 0;
    if (forcedSense_ >= 0) level = forcedSense_;
    if (level != sense_) {
        sense_ = level;
        lines_.setCts(level == 1);
        LogEntry e;
        e.kind = LogEntry::Sense;
        e.timeMs = clock_->nowMs();
        e.value = level;
        addLog(e);
    }
}

void JvsSim::addLog(LogEntry e) {
    log_.push_back(std::move(e));
    while (log_.size() > logLimit_) log_.pop_front();
}

void JvsSim::handlePacket(uint8_t addr, const std::vector<uint8_t>& data, bool sumOk,
                          const std::vector<uint8_t>& raw) {
    // Held until the reply is written, so callers on other threads cannot change a node halfway
    // through a packet.
    std::lock_guard<std::mutex> g(mutex_);
    ++packets_;
    LogEntry e;
        e.kind = LogEntry::Packet;
        e.timeMs = clock_->nowMs();
    e.address = addr;
    e.data = data;
    e.raw = raw;
    e.value = sumOk ? 1 : 0;
    // Logged before any check, so packets with a bad checksum or for an absent node appear as
    // well.
    addLog(e);

    if (addr == 0xFF && data.size() >= 2) {
        // Dropped silently, whereas a bad packet to a single node is answered with status 3.
        if (!sumOk) return;
        if (data[0] == 0xF0 && data[1] == 0xD9) {
            // Takes back all addresses; unless the level is forced, sense falls to 0 if the chain
            // has nodes.
            for (Node& n : nodes_) n.address = 0;
            lastBroadcastReplier_ = nullptr;
            updateSense();
        } else if (data[0] == 0xF1) {
            // The first node in chain order without an address takes the new one. With two nodes,
            // F1 01 addresses the first and sense stays 0; F1 02 addresses the second and sense
            // rises to 1.
            Node* target = nullptr;
            for (Node& n : nodes_)
                if (n.address == 0) {
                    target = &n;
                    break;
                }
            if (!target) return;
            // A node that refuses the assignment (status 2 or 3) keeps no address.
            const bool refused = !babbling_ && refusalNext(addr);
            // refusalNext only looked at the fault; sendReply below uses it up.
            if (!refused) target->address = data[1];
            // Remembered so that a broadcast resend request knows which node to repeat. The
            // pointer stays valid because nodes_ is not resized after construction.
            lastBroadcastReplier_ = target;
            updateSense();
            sendReply(target, 0xFF, {0x01, 0x01}, false, true);
        }
        return;
    }
    if (addr == 0xFF && data.size() == 1 && data[0] == 0x2F) {
        if (lastBroadcastReplier_ && !lastBroadcastReplier_->lastReply.empty())
            sendReply(lastBroadcastReplier_, addr, lastBroadcastReplier_->lastReply, false, false);
        return;
    }
    Node* node = nodeAt(addr);
    if (!node) return;
    if (!sumOk) {
        // Not remembered, so the node's last proper reply is still there for a resend request.
        sendReply(node, addr, {0x03}, false, false);
        return;
    }
    if (data.size() == 1 && data[0] == 0x2F) {
        std::vector<uint8_t> again = node->lastReply;
        if (!again.empty()) sendReply(node, addr, again, false, false);
        return;
    }
    std::vector<uint8_t> reply;
    bool sensitive = false;
    answer(node, addr, data, reply, sensitive);
    sendReply(node, addr, reply, sensitive, true);
}

// Builds one status byte, then a report byte and data for each command in turn: 11 12 gives 01, 01
// 13, 01 30. An unknown, refused or truncated command adds 02 and ends the walk, so commands after
// it are not carried out.
bool JvsSim::answer(Node* node, uint8_t addr, const std::vector<uint8_t>& d,
                    std::vector<uint8_t>& r, bool& sensitive) {
    r.assign(1, 0x01);
    size_t i = 0;
    while (i < d.size()) {
        uint8_t cmd = d[i];
        size_t left = d.size() - i;
        // The control node has its own command set, in which the same codes mean other things than
        // on the chain. A command too short for its arguments falls through to the 02 branch.
        if (addr == 0) {
            // Control node of the cabinet board.
            if (cmd == 0x01 && left >= 2) {
                r.insert(r.end(), {0x01, boardStatus_, 0x00});
                i += 2;
            } else if (cmd == 0x05 && left >= 3) {
                r.push_back(0x01);
                i += 3;
            } else if (cmd == 0x02 || cmd == 0x06 || cmd == 0x08) {
                r.insert(r.end(), {0x01, 0x00});
                i += 1;
            } else if (cmd == 0x00 || cmd == 0x03 || cmd == 0x04 || cmd == 0x07) {
                r.push_back(0x01);
                i += 1;
            } else {
                r.push_back(0x02);
                return false;
            }
            continue;
        }
        switch (cmd) {
        case 0x10:
            r.push_back(0x01);
            r.insert(r.end(), node->ident.begin(), node->ident.end());
            r.push_back(0x00);
            i += 1;
            break;
        case 0x11:
            r.insert(r.end(), {0x01, 0x13});
            i += 1;
            break;
        case 0x12:
            r.insert(r.end(), {0x01, 0x30});
            i += 1;
            break;
        case 0x13:
            r.insert(r.end(), {0x01, 0x10});
            i += 1;
            break;
        case 0x14:
            r.push_back(0x01);
            r.insert(r.end(), node->features.begin(), node->features.end());
            r.push_back(0x00);
            i += 1;
            break;
        case 0x26:
            if (node->kind != NodeKind::Reader || left < 2) {
                r.push_back(0x02);
                return false;
            }
            r.push_back(0x01);
            // Bit 10 hex reports a card and bit 20 an error; both together give 30.
            r.push_back(uint8_t((node->card ? 0x10 : 0) | (node->error ? 0x20 : 0)));
            i += 2;
            break;
        case 0x61:
            if (node->kind != NodeKind::Reader || node->refuseData) {
                r.push_back(0x02);
                return false;
            }
            r.push_back(0x01);
            // 24 bytes follow in either case, zeros without a card, so the reply's length does not
            // depend on the card.
            if (node->card)
                r.insert(r.end(), node->block, node->block + 24);
            else
                r.insert(r.end(), 24, 0x00);
            // Sticks for the rest of the packet, so a later command cannot unmask the reply in the
            // formatted log.
            sensitive = sensitive || node->card;
            i += 1;
            break;
        case 0x62:
            r.push_back(0x01);
            i += 1;
            break;
        case 0x32: {
            // The first test keeps the read of the count byte in range; the second makes sure that
            // all counted bytes are present.
            if (left < 2 || left < 2 + size_t(d[i + 1])) {
                r.push_back(0x02);
                return false;
            }
            size_t count = d[i + 1];
            // Only the last byte is kept: 32 02 05 07 leaves 07 as the output and moves on by four
            // bytes. A count of 0 leaves the output as it was.
            if (count > 0) node->output = d[i + 2 + count - 1];
            r.push_back(0x01);
            i += 2 + count;
            break;
        }
        default:
            r.push_back(0x02);
            return false;
        }
    }
    return true;
}

// Looks at the first fault that matches, without using it up. The matching must stay the same as
// in sendReply, or a node could keep an address that its reply refuses.
bool JvsSim::refusalNext(uint8_t addr) const {
    for (const PendingFault& f : faults_)
        if (f.address < 0 || f.address == int(addr))
            return f.fault == Fault::Status2 || f.fault == Fault::Status3;
    return false;
}

void JvsSim::sendReply(Node* node, uint8_t addr, std::vector<uint8_t> reply, bool sensitive,
                       bool remember) {
    // Stored before faults are applied, so a reply that was silenced or sent with a bad checksum
    // can be repeated intact.
    if (remember) node->lastReply = reply;
    if (babbling_) return;  // nothing but noise on the line
    int replyAddr = node == &control_ ? 0 : node->address;
    Fault fault{};
    bool faulty = false;
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        // A negative address matches any request. Otherwise the address in the request counts,
        // which is FF for a broadcast even though a single node replies.
        if (it->address >= 0 && it->address != int(addr)) continue;
        fault = it->fault;
        faulty = true;
        // The break right after the erase matters, as the iterator is no longer valid.
        if (--it->count <= 0) faults_.erase(it);
        break;
    }
    uint8_t to = 0x00;
    if (faulty) {
        switch (fault) {
        case Fault::Silence:
            return;
        case Fault::Babble:
            // Outlasts the fault's count: run sends noise from its next round on, and replies are
            // dropped until clearFaults.
            babbling_ = true;
            return;
        case Fault::Status3:
            reply.assign(1, 0x03);
            // With nothing stored, a following resend request gets no answer.
            if (remember) node->lastReply.clear();
            break;
        case Fault::Status2:
            reply.assign(1, 0x02);
            break;
        case Fault::WrongAddress:
            to = 0x01;
            break;
        default:
            break;
        }
    }
    std::vector<uint8_t> wire{kSync, to};
    // The length covers the reply and the checksum, and the sum is taken before escaping. A reply
    // of 01 01 goes out as E0 00 03 01 01 05.
    uint8_t len = uint8_t(reply.size() + 1);
    uint8_t sum = len;
    putEscaped(wire, len);
    for (uint8_t c : reply) {
        putEscaped(wire, c);
        sum = uint8_t(sum + c);
    }
    // Adding a nonzero constant modulo 256 makes the sum wrong for any reply.
    if (faulty && fault == Fault::BadChecksum) sum = uint8_t(sum + 0x55);
    putEscaped(wire, sum);
    LogEntry e;
        e.kind = LogEntry::Reply;
        e.timeMs = clock_->nowMs();
    e.address = uint8_t(replyAddr);
    e.data = reply;
    e.raw = wire;
    e.sensitive = sensitive;
    addLog(e);
    size_t done = 0;
    // A write may take only part of the packet, so it goes on from there; an error drops the rest.
    while (done < wire.size()) {
        ssize_t n = ::write(master_, wire.data() + done, wire.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    sent_ += done;
}

// The block must hold 24 bytes; the array parameter is only a pointer, so the compiler does not
// check this. A reader number not in the chain is ignored.
void JvsSim::presentCard(int reader, const uint8_t block[24]) {
    std::lock_guard<std::mutex> g(mutex_);
    if (Node* n = readerNode(reader)) {
        n->card = true;
        std::memcpy(n->block, block, 24);
    }
}

void JvsSim::removeCard(int reader) {
    std::lock_guard<std::mutex> g(mutex_);
    if (Node* n = readerNode(reader)) {
        n->card = false;
        std::memset(n->block, 0, 24);
    }
}

void JvsSim::setReaderError(int reader, bool on) {
    std::lock_guard<std::mutex> g(mutex_);
    if (Node* n = readerNode(reader)) n->error = on;
}

// While set, command 61 is refused with 02, but 26 still reports the card.
void JvsSim::setRefuseData(int reader, bool on) {
    std::lock_guard<std::mutex> g(mutex_);
    if (Node* n = readerNode(reader)) n->refuseData = on;
}

// 0 also stands for a reader that does not exist.
uint8_t JvsSim::readerOutput(int reader) const {
    std::lock_guard<std::mutex> g(mutex_);
    const Node* n = readerNode(reader);
    return n ? n->output : 0;
}

void JvsSim::setBoardStatus(uint8_t v) {
    std::lock_guard<std::mutex> g(mutex_);
    boardStatus_ = v;
}

// Faults queue up, and for each reply the oldest that matches is used. A count of 2 for address 1
// spoils the next two replies to requests for 1; a count of 0 or less adds nothing.
void JvsSim::injectFault(Fault f, int count, int address) {
    std::lock_guard<std::mutex> g(mutex_);
    if (count > 0) faults_.push_back(PendingFault{f, count, address});
}

void JvsSim::clearFaults() {
    std::lock_guard<std::mutex> g(mutex_);
    faults_.clear();
    // A babble that has begun no longer depends on the queue, so emptying that alone would not end
    // it.
    babbling_ = false;
}

// A negative level lifts the override and returns to the one that follows from the addresses;
// other nonzero values count as 1.
void JvsSim::forceSense(int level) {
    std::lock_guard<std::mutex> g(mutex_);
    forcedSense_ = level < 0 ? -1 : (level ? 1 : 0);
    updateSense();
}

// The index counts the whole chain, unlike the reader numbers, which skip plain nodes.
void JvsSim::setIdent(int node, const std::string& text) {
    std::lock_guard<std::mutex> g(mutex_);
    if (node >= 0 && node < int(nodes_.size())) nodes_[size_t(node)].ident = text;
}

std::string JvsSim::ident(int node) const {
    std::lock_guard<std::mutex> g(mutex_);
    if (node < 0 || node >= int(nodes_.size())) return std::string();
    return nodes_[size_t(node)].ident;
}

std::vector<LogEntry> JvsSim::log() const {
    std::lock_guard<std::mutex> g(mutex_);
    // Without the watcher thread, changes are otherwise noticed only when run wakes up, so the
    // latest are fetched here.
    if (!rtsWatch_) const_cast<JvsSim*>(this)->logRtsChanges();
    return std::vector<LogEntry>(log_.begin(), log_.end());
}

std::vector<LogEntry> JvsSim::takeLog() {
    std::lock_guard<std::mutex> g(mutex_);
    if (!rtsWatch_) logRtsChanges();
    // Moving out and clearing happen under one lock, so successive calls return each entry once,
    // with none lost in between.
    std::vector<LogEntry> out(std::make_move_iterator(log_.begin()),
                              std::make_move_iterator(log_.end()));
    log_.clear();
    return out;
}

void JvsSim::setLogLimit(size_t entries) {
    std::lock_guard<std::mutex> g(mutex_);
    // At least 1, so the newest entry is kept even for a limit of 0.
    logLimit_ = entries > 0 ? entries : 1;
    while (log_.size() > logLimit_) log_.pop_front();
}

void JvsSim::clearLog() {
    std::lock_guard<std::mutex> g(mutex_);
    log_.clear();
}

size_t JvsSim::packetCount() const {
    std::lock_guard<std::mutex> g(mutex_);
    return packets_;
}

std::string JvsSim::formatLog() const { return format(log()); }

std::string JvsSim::format(const std::vector<LogEntry>& entries) {
    std::ostringstream out;
    for (const LogEntry& e : entries) {
        out << e.timeMs << " ms ";
        switch (e.kind) {
        case LogEntry::Packet:
            out << "master -> " << hex({e.address}) << ": " << hex(e.data)
                << (e.value ? "" : " (bad checksum)");
            break;
        case LogEntry::Reply:
            out << "node " << hex({e.address}) << " -> master: ";
            // Shows the status and the size only: status, report and 24 card bytes make 26,
            // printed as "status 01, 25 bytes". The entry itself still holds the full data.
            if (e.sensitive)
                out << "status " << hex({e.data[0]}) << ", " << e.data.size() - 1
                    << " bytes (card data masked)";
            else
                out << hex(e.data);
            break;
        case LogEntry::Rts:
            out << "RTS " << e.value;
            break;
        case LogEntry::Sense:
            out << "sense " << e.value;
            break;
        }
        out << '\n';
    }
    return out.str();
}

}  // namespace jvssim
