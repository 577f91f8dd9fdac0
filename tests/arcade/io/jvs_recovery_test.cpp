// The bus against a node on a stand-in line whose replies arrive at set
// times of a fake clock: late replies, missed frames, a node that stops and
// comes back, and one that is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "arcade/io/jvs_bus.h"
#include "platform/serial/clock.h"
#include "sim/jvssim/jvs_sim.h"

using jvssim::hex;

namespace {

// Time that moves only when the bus sleeps or waits on the line.
class ManualClock : public platform::Clock {
public:
    uint32_t nowMs() override { return now_.load(); }
    void sleepMs(uint32_t ms) override {
        now_ += ms;
        std::this_thread::yield();
    }
    void advanceTo(uint32_t t) {
        uint32_t cur = now_.load();
        while (cur < t && !now_.compare_exchange_weak(cur, t)) {
        }
    }

private:
    std::atomic<uint32_t> now_{0};
};

// One node (and the control node at address 0). Each reply arrives `delayMs`
// after its packet; while silent the node takes nothing and answers nothing,
// and no node holds the sense line.
class TimedNodeLine : public JvsLine {
public:
    struct Sent {
        uint32_t timeMs;
        uint8_t address;
        std::vector<uint8_t> data;
    };

    explicit TimedNodeLine(ManualClock& clock) : clock_(clock) {}

    void setDelay(uint32_t ms) {
        std::lock_guard<std::mutex> g(m_);
        delayMs_ = ms;
    }
    // The next n packets are refused (status 2); a refused assignment takes no address.
    void refuse(int n) {
        std::lock_guard<std::mutex> g(m_);
        refusals_ = n;
    }
    // Silent in [from, until) of the fake clock.
    void setSilent(uint32_t from, uint32_t until) {
        std::lock_guard<std::mutex> g(m_);
        silentFrom_ = from;
        silentUntil_ = until;
    }
    std::vector<Sent> sent() {
        std::lock_guard<std::mutex> g(m_);
        return sent_;
    }

    bool write(const uint8_t* p, size_t len) override {
        std::lock_guard<std::mutex> g(m_);
        // One packet per write; unescape after the address.
        std::vector<uint8_t> d;
        for (size_t i = 3; i < len; ++i) {
            uint8_t c = p[i];
            if (c == 0xD0 && i + 1 < len) c = uint8_t(p[++i] + 1);
            d.push_back(c);
        }
        if (len < 4 || d.empty()) return true;
        d.pop_back();  // checksum
        const uint8_t addr = p[1];
        const uint32_t now = clock_.nowMs();
        sent_.push_back(Sent{now, addr, d});
        if (silent(now)) return true;
        std::vector<uint8_t> r;
        const bool reset = addr == 0xFF && d.size() == 2 && d[0] == 0xF0;
        if (!reset && refusals_ > 0) {
            --refusals_;
            r = {0x02};
        } else if (d.size() == 1 && d[0] == 0x2F) {
            r = last_;
        } else if (reset) {
            addressed_ = false;
        } else if (addr == 0xFF && d.size() == 2 && d[0] == 0xF1) {
            addressed_ = true;
            r = {0x01, 0x01};
        } else {
            r = {0x01};
            for (size_t i = 0; i < d.size(); ++i) {
                switch (d[i]) {
                case 0x01: r.insert(r.end(), {0x01, 0x00, 0x00}); ++i; break;  // 01 02
                case 0x10: r.insert(r.end(), {0x01, 'N', 0x00}); break;
                case 0x14: r.insert(r.end(), {0x01, 0x00}); break;
                default: r.insert(r.end(), {0x01, 0x10}); break;
                }
            }
        }
        if (r.empty()) return true;
        last_ = r;
        std::vector<uint8_t> wire{0xE0, 0x00};
        uint8_t sum = uint8_t(r.size() + 1);
        wire.push_back(sum);
        for (uint8_t c : r) wire.push_back(c), sum = uint8_t(sum + c);
        wire.push_back(sum);
        for (uint8_t c : wire) inFlight_.push_back({now + delayMs_, c});
        return true;
    }
    // What has arrived; else waits for at most the 20 ms read time-out.
    int read(uint8_t* buf, size_t max) override {
        std::lock_guard<std::mutex> g(m_);
        uint32_t now = clock_.nowMs();
        if (inFlight_.empty() || inFlight_.front().first > now + 20) {
            clock_.advanceTo(now + 20);
            return 0;
        }
        if (inFlight_.front().first > now) clock_.advanceTo(now = inFlight_.front().first);
        size_t n = 0;
        while (n < max && !inFlight_.empty() && inFlight_.front().first <= now) {
            buf[n++] = inFlight_.front().second;
            inFlight_.pop_front();
        }
        return int(n);
    }
    void flushInput() override {
        std::lock_guard<std::mutex> g(m_);
        while (!inFlight_.empty() && inFlight_.front().first <= clock_.nowMs()) inFlight_.pop_front();
    }
    bool setRts(bool) override { return true; }
    int sense() override {
        std::lock_guard<std::mutex> g(m_);
        return silent(clock_.nowMs()) || addressed_ ? 1 : 0;
    }

private:
    bool silent(uint32_t now) const { return now >= silentFrom_ && now < silentUntil_; }

    ManualClock& clock_;
    std::mutex m_;
    uint32_t delayMs_ = 1;
    uint32_t silentFrom_ = UINT32_MAX, silentUntil_ = 0;
    bool addressed_ = false;
    int refusals_ = 0;
    std::vector<uint8_t> last_;
    std::deque<std::pair<uint32_t, uint8_t>> inFlight_;
    std::vector<Sent> sent_;
};

int hook(int, const uint8_t* req, int, const uint8_t* reply, int) {
    return reply[0] == 1 && req[0] == 0x01 ? 3 : -1;
}

// Waits (real time, a budget that only catches hangs) for the state.
template <class F>
int waitFor(F done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int s = JvsGetState();
    while (!done(s) && std::chrono::steady_clock::now() < end) {
        std::this_thread::yield();
        s = JvsGetState();
    }
    return s;
}

bool isReset(const TimedNodeLine::Sent& s) { return s.address == 0xFF && hex(s.data) == "F0 D9"; }

// Starts of the reset rounds after `from`: a reset after anything else, or
// after a longer pause than the second between the resets of a round.
std::vector<uint32_t> resetRounds(const std::vector<TimedNodeLine::Sent>& log, size_t from) {
    std::vector<uint32_t> out;
    for (size_t i = from; i < log.size(); ++i)
        if (isReset(log[i]) &&
            (i == 0 || !isReset(log[i - 1]) || log[i].timeMs - log[i - 1].timeMs > 1500))
            out.push_back(log[i].timeMs);
    return out;
}

// Stops the bus before the clock and the line of a case go.
struct BusGuard {
    ~BusGuard() {
        JvsStop();
        JvsSetClock(nullptr);
    }
};

// The bus started on a timed node line under the clock, its first start done.
void startOnTimedLine(ManualClock& clock, TimedNodeLine*& line) {
    JvsSetClock(&clock);
    line = new TimedNodeLine(clock);
    ASSERT_EQ(JvsStartOn(std::unique_ptr<JvsLine>(line), hook), 1);
    ASSERT_EQ(waitFor([](int s) { return s != JVS_STATE_STARTING; }), JVS_STATE_DONE);
}

TEST(JvsRecovery, LateRepliesMissedFramesAndNodesThatGo) {
    enum Node { kAnswers, kMissesOneFrame, kStopsFiveSeconds, kGone };
    struct Case {
        const char* what;
        uint32_t delayMs;
        Node node;
        int retransmits;  // asked in the frame
        bool error;       // the frame fails
        bool readyAgain;  // ready at the end
    } cases[] = {
        {"reply inside the deadline", 19, kAnswers, 0, false, true},
        {"reply just over it", 21, kAnswers, 1, false, true},
        {"one missed frame", 1, kMissesOneFrame, 5, true, true},
        {"node stops and comes back", 1, kStopsFiveSeconds, 5, true, true},
        {"node really gone", 1, kGone, 5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualClock clock;
        BusGuard guard;
        TimedNodeLine* line = nullptr;
        ASSERT_NO_FATAL_FAILURE(startOnTimedLine(clock, line));
        line->setDelay(c.delayMs);
        const uint32_t t0 = clock.nowMs();
        switch (c.node) {
        case kAnswers: break;
        case kMissesOneFrame: line->setSilent(t0, t0 + 150); break;
        case kStopsFiveSeconds: line->setSilent(t0, t0 + 5000); break;
        case kGone: line->setSilent(t0, UINT32_MAX); break;
        }
        const size_t before = line->sent().size();
        const uint8_t ctl[2] = {0x01, 0x02};
        JvsQueue(0, ctl, 2);
        ASSERT_EQ(JvsRelease(), 1);
        int s = waitFor([](int st) { return st == JVS_STATE_DONE || st < 0; });
        std::vector<TimedNodeLine::Sent> log = line->sent();
        ASSERT_GT(log.size(), before);
        EXPECT_EQ(hex(log[before].data), "01 02");
        int retransmits = 0;
        for (size_t i = before + 1; i < log.size() && hex(log[i].data) == "2F"; ++i) ++retransmits;
        EXPECT_EQ(retransmits, c.retransmits);
        if (!c.error) {
            EXPECT_EQ(s, JVS_STATE_DONE);
            EXPECT_EQ(resetRounds(line->sent(), before).size(), 0u);
        } else {
            // (The time of a node that answers again runs on while this
            // thread looks: the bus may be ready again already.)
            if (!c.readyAgain) {
                EXPECT_EQ(s, JVS_STATE_ERROR);
            }
            // The frame's failure; for a node that is gone, maybe already
            // that of the next attempt.
            const std::string why = JvsLastError();
            EXPECT_TRUE(why.find("no good reply from node 0") != std::string::npos ||
                        (!c.readyAgain && why.find("no node on the bus") != std::string::npos))
                << why;
            const uint32_t failedAt = log[before + 5].timeMs;
            if (c.readyAgain) {
                EXPECT_EQ(waitFor([](int st) { return st == JVS_STATE_DONE; }), JVS_STATE_DONE);
                std::vector<uint32_t> rounds = resetRounds(line->sent(), before);
                ASSERT_FALSE(rounds.empty());
                EXPECT_GE(rounds[0] - failedAt, 1000u);  // the first wait
                EXPECT_LT(rounds[0] - failedAt, 1100u);
                EXPECT_GE(clock.nowMs(), t0 + (c.node == kStopsFiveSeconds ? 5000u : 0u));
                // And frames run again.
                JvsQueue(0, ctl, 2);
                ASSERT_EQ(JvsRelease(), 1);
                EXPECT_EQ(waitFor([](int st) { return st == JVS_STATE_DONE || st < 0; }),
                          JVS_STATE_DONE);
            } else {
                // Round after round of ten resets, the waits between them
                // doubling from 1 s to 30 s; the error stays.
                auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (resetRounds(line->sent(), before).size() < 8 &&
                       std::chrono::steady_clock::now() < end)
                    ASSERT_EQ(JvsGetState(), JVS_STATE_ERROR);
                std::vector<uint32_t> rounds = resetRounds(line->sent(), before);
                ASSERT_GE(rounds.size(), 8u);
                EXPECT_GE(rounds[0] - failedAt, 1000u);
                EXPECT_LT(rounds[0] - failedAt, 1100u);
                const uint32_t waits[] = {2000, 4000, 8000, 16000, 30000, 30000, 30000};
                for (size_t k = 0; k + 1 < 8; ++k) {
                    // A round is ten resets a second apart, then the wait.
                    uint32_t gap = rounds[k + 1] - rounds[k] - 10000;
                    EXPECT_GE(gap, waits[k]) << "after round " << k;
                    EXPECT_LT(gap, waits[k] + 100) << "after round " << k;
                }
                EXPECT_EQ(JvsGetState(), JVS_STATE_ERROR);
            }
        }
    }
}

// A node that answers but refuses is there: after the refused frame and
// each refused assignment the next attempt comes after the first wait.
TEST(JvsRecovery, RefusingNodeIsAskedAgainAfterTheFirstWait) {
    ManualClock clock;
    BusGuard guard;
    TimedNodeLine* line = nullptr;
    ASSERT_NO_FATAL_FAILURE(startOnTimedLine(clock, line));
    const size_t before = line->sent().size();
    line->refuse(6);  // the frame, then five assignments
    const uint8_t ctl[2] = {0x01, 0x02};
    JvsQueue(0, ctl, 2);
    ASSERT_EQ(JvsRelease(), 1);
    // (The error may be over before this thread looks.)
    ASSERT_EQ(waitFor([&](int s) { return s == JVS_STATE_DONE && !resetRounds(line->sent(), before).empty(); }),
              JVS_STATE_DONE);
    const std::vector<TimedNodeLine::Sent> log = line->sent();
    const std::vector<uint32_t> rounds = resetRounds(log, before);
    ASSERT_EQ(rounds.size(), 6u);
    EXPECT_GE(rounds[0] - log[before].timeMs, 1000u);
    EXPECT_LT(rounds[0] - log[before].timeMs, 1100u);
    // A round is a reset, a second, the refused assignment; then the first wait.
    for (size_t k = 0; k + 1 < rounds.size(); ++k) {
        EXPECT_GE(rounds[k + 1] - rounds[k], 2000u) << "after round " << k;
        EXPECT_LT(rounds[k + 1] - rounds[k], 2100u) << "after round " << k;
    }
    JvsQueue(0, ctl, 2);
    ASSERT_EQ(JvsRelease(), 1);
    EXPECT_EQ(waitFor([](int s) { return s == JVS_STATE_DONE || s < 0; }), JVS_STATE_DONE);
}

}  // namespace
