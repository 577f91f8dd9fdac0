// A JVS bus on the node simulator, with time running a thousand times faster.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "arcade/io/desktop_cabinet.h"
#include "arcade/io/jvs_bus.h"
#include "platform/serial/clock.h"
#include "platform/serial/serial_line.h"
#include "sim/jvssim/jvs_sim.h"
#include "tests/support/wait.h"

// Time that passes only by sleeping: a sleep of n ms adds n ms at once and takes
// about a microsecond per ms of real time. Reads wait 400 ms real: a node
// simulator that a busy machine keeps waiting must not look silent. While
// `hold` is true, sleeps take real time but time stands still.
class FastClock : public platform::Clock {
public:
    uint32_t nowMs() override { return uint32_t(virtualMs_.load()); }
    void sleepMs(uint32_t ms) override {
        std::function<bool()> held;
        {
            std::lock_guard<std::mutex> g(holdLock_);
            held = hold_;
        }
        if (!held || !held()) virtualMs_ += ms;
        std::this_thread::sleep_for(std::chrono::microseconds(ms < 20 ? 20 : ms));
    }
    int readTimeoutMs(int) override { return 400; }
    void holdWhile(std::function<bool()> hold) {
        std::lock_guard<std::mutex> g(holdLock_);
        hold_ = std::move(hold);
    }

private:
    std::atomic<uint64_t> virtualMs_{0};
    std::mutex holdLock_;
    std::function<bool()> hold_;
};

class JvsBusTest : public ::testing::Test {
protected:
    FastClock clock;
    std::unique_ptr<jvssim::JvsSim> sim;
    std::unique_ptr<DesktopCabinet::NodeWatch> watch;

    void startSim(std::vector<jvssim::NodeKind> chain, bool rtsWatch = true) {
        sim.reset(new jvssim::JvsSim(chain, &clock));
        sim->setRtsWatch(rtsWatch);
        ASSERT_TRUE(sim->start());
        watch.reset(new DesktopCabinet::NodeWatch(*sim));
        JvsSetNodeWatch(watch.get());
        platform::setSerialPortOverride("COM2", sim->devicePath(), sim->linesPath());
        JvsSetClock(&clock);
    }

    void TearDown() override {
        clock.holdWhile(nullptr);
        JvsStop();
        JvsSetNodeWatch(nullptr);
        if (sim) sim->stop();
        JvsSetClock(nullptr);
        platform::setSerialPortOverride("COM2", "");
    }

public:
    // Waits until the bus state satisfies the test (the budget only catches a
    // hang); the last state.
    static int waitState(const std::function<bool(int)>& done) {
        int s = JvsGetState();
        testsupport::waitFor([&] { return done(s = JvsGetState()); },
                             [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
        return s;
    }
    // The end of the start or of a released frame (JvsRelease leaves state 1 at once).
    static int waitSettled() {
        return waitState([](int s) { return s == JVS_STATE_DONE || s < 0; });
    }

protected:

    // Master packets in the simulator's log.
    std::vector<jvssim::LogEntry> packets() const {
        std::vector<jvssim::LogEntry> out;
        for (const jvssim::LogEntry& e : sim->log())
            if (e.kind == jvssim::LogEntry::Packet) out.push_back(e);
        return out;
    }
    // Waits until the failed bus starts again (its reset is in the log, after
    // every packet before it).
    bool waitReset() const {
        return testsupport::waitFor([&] { return packetsBeforeReset().size() < packets().size(); });
    }
    // Those before the bus starts again after an error (its reset broadcast).
    std::vector<jvssim::LogEntry> packetsBeforeReset() const {
        std::vector<jvssim::LogEntry> out;
        for (const jvssim::LogEntry& e : packets()) {
            if (e.address == 0xFF && e.data.size() == 2 && e.data[0] == 0xF0) break;
            out.push_back(e);
        }
        return out;
    }
};
