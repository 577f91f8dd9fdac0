/*
 * Exercises the JVS bus from the master's side, from packet encoding and the request lists up to
 * whole frames run against a simulated chain of nodes. A typical test starts the simulator, starts
 * the bus with testHook, waits until the state settles, queues requests, releases a frame and then
 * compares the packets in the simulator's log. The log is cleared between the settled start and
 * the release, so that the indexes used afterwards count that frame's packets alone. The hook runs
 * while a frame is being handled and shares its call list and switches with the test body under
 * one mutex. The bus and its request lists are global, so a case has to stop the bus before the
 * next one can start it.
 */
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "jvs_fixture.h"

using jvssim::Fault;
using jvssim::hex;
using jvssim::NodeKind;

namespace {

// One call of the hook. The request is copied into a vector, so the test can look at it after the
// hook has returned.
struct HookCall {
    int node;
    std::vector<uint8_t> request;
    int remaining;
};
// Guards the call list, the overrun value and the held flag, which the test body and the hook both
// touch.
std::mutex gHookMutex;
std::vector<HookCall> gCalls;
int gOverrun = 0;  // when set, the first request claims this many bytes
// While set, the hook waits: the frame cannot end.
std::condition_variable gHookOpened;
bool gHookHeld = false;

// Sets or clears the hold. The lock is dropped before the notify, so a woken hook can take the
// mutex at once.
void holdHook(bool held) {
    {
        std::lock_guard<std::mutex> g(gHookMutex);
        gHookHeld = held;
    }
    gHookOpened.notify_all();
}

// Returns how many reply bytes the request used up, its report byte included, or -1 when it cannot
// tell. The bus moves on by that amount to find the report of the next request.
int testHook(int node, const uint8_t* req, int len, const uint8_t* reply, int remaining) {
    std::unique_lock<std::mutex> g(gHookMutex);
    // The wait gives up the mutex, which lets holdHook change the flag meanwhile. Its budget keeps
    // a test that fails with the hold still set from blocking the bus for good.
    gHookOpened.wait_for(g, testsupport::kHangBudget, [] { return !gHookHeld; });
    gCalls.push_back(HookCall{node, std::vector<uint8_t>(req, req + len), remaining});
    // Comes after the call is recorded, so the overrunning call still shows up in the count.
    if (gOverrun) return gOverrun;
    // A report other than 1 carries no data whose length could be known from the request.
    if (reply[0] != 1) return -1;
    switch (req[0]) {
    case 0x01: return 3;
    case 0x26: return 2;
    case 0x61: return 25;
    case 0x04: case 0x05: case 0x32: return 1;
    default: return -1;
    }
}

// Takes ints so that a loop variable can stand in the braces, as in bytes({0xF1, n}); a list of
// uint8_t would reject that as narrowing.
std::vector<uint8_t> bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> out;
    for (int b : v) out.push_back(uint8_t(b));
    return out;
}

// On the wire a packet is E0, address, length, data, checksum. The length counts the data and the
// checksum, and the checksum is the low byte of address + length + data before escaping: 01 + 02 +
// E0 gives E3. After the address, a D0 or E0 is sent as D0 followed by the value less one, so a
// checksum of AF + 02 + 2F = E0 goes out as D0 DF.
TEST(JvsPacket, Encoding) {
    struct Case {
        uint8_t addr;
        std::vector<uint8_t> data;
        std::vector<uint8_t> wire;
    } cases[] = {
        {0x01, bytes({0x10}), bytes({0xE0, 0x01, 0x02, 0x10, 0x13})},
        {0x01, bytes({0xE0}), bytes({0xE0, 0x01, 0x02, 0xD0, 0xDF, 0xE3})},   // data escaped
        {0x02, bytes({0xD0}), bytes({0xE0, 0x02, 0x02, 0xD0, 0xCF, 0xD4})},   // escape byte escaped
        {0xE0, bytes({0x00}), bytes({0xE0, 0xE0, 0x02, 0x00, 0xE2})},         // address never escaped
        {0x0E, bytes({0x00}), bytes({0xE0, 0x0E, 0x02, 0x00, 0x10})},
        {0x01, bytes({0x2F}), bytes({0xE0, 0x01, 0x02, 0x2F, 0x32})},         // retransmit request
        {0x20, bytes({0x2F}), bytes({0xE0, 0x20, 0x02, 0x2F, 0x51})},
        {0xAF, bytes({0x2F}), bytes({0xE0, 0xAF, 0x02, 0x2F, 0xD0, 0xDF})},   // checksum E0 escaped
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(JvsEncodePacket(c.addr, c.data.data(), c.data.size())), hex(c.wire))
            << "address " << int(c.addr);
    // A length byte of D0 (0xCF data bytes).
    std::vector<uint8_t> data(0xCF, 0x01);
    std::vector<uint8_t> wire = JvsEncodePacket(0x01, data.data(), data.size());
    // 0xCF data bytes and the checksum make a length of D0, which must itself be escaped and so
    // takes two bytes on the wire.
    EXPECT_EQ(wire[2], 0xD0);
    EXPECT_EQ(wire[3], 0xCF);
}

TEST(JvsRequestList, LimitsAndEmptying) {
    // Not started: the lists belong to the main thread.
    std::vector<uint8_t> big(250, 0x11);
    // A call with no data empties the list and counts as a success.
    ASSERT_EQ(JvsQueue(5, nullptr, 0), 1);
    ASSERT_EQ(JvsQueue(5, big.data(), 250), 1);
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    // A list holds 255 bytes: 250 + 6 is one too many, while 250 + 5 just fits.
    EXPECT_EQ(JvsQueue(5, six, 6), 0);
    EXPECT_EQ(JvsQueue(5, six, 5), 1);
    int len = 0;
    // Index 1 is the five-byte request, so the refused six bytes left nothing behind in the list.
    ASSERT_NE(JvsGetRequest(5, 1, &len), nullptr);
    EXPECT_EQ(len, 5);
    EXPECT_EQ(JvsGetRequest(5, 2, &len), nullptr);
    // 255 one-byte requests at most.
    JvsQueue(6, nullptr, 0);
    int accepted = 0;
    // JvsQueue returns 1 or 0, so the sum is the number of requests taken.
    for (int i = 0; i < 300; ++i) accepted += JvsQueue(6, six, 1);
    EXPECT_EQ(accepted, 255);
    // Indexes above 32 share the last list.
    JvsQueue(32, nullptr, 0);
    JvsQueue(40, six, 2);
    EXPECT_NE(JvsGetRequest(32, 0, &len), nullptr);
    // The lists outlive this test, and what stays in them would be sent by the frames of later
    // ones.
    for (int n : {5, 6, 32}) JvsQueue(n, nullptr, 0);
    EXPECT_EQ(JvsRelease(), 0);  // not started
}

TEST_F(JvsBusTest, StartUpAddressesAndSurveysEveryNode) {
    startSim({NodeKind::Plain, NodeKind::Reader, NodeKind::Reader});
    ASSERT_EQ(JvsStart("COM2", testHook), 1);
    EXPECT_EQ(JvsStart("COM2", testHook), 0);  // already running
    ASSERT_EQ(waitSettled(), JVS_STATE_DONE) << sim->formatLog();
    EXPECT_EQ(JvsGetNodeCount(), 3);

    // The expected order is a reset broadcast, then one address assignment per node, then the
    // survey of the nodes.
    std::vector<jvssim::LogEntry> p = packets();
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p[0].address, 0xFF);
    EXPECT_EQ(hex(p[0].data), "F0 D9");
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(p[size_t(n)].address, 0xFF);
        EXPECT_EQ(hex(p[size_t(n)].data), hex(bytes({0xF1, n})));
    }
    for (int n = 1; n <= 3; ++n) {
        // Collects the commands of one node. This checks their order and that none is repeated,
        // but not how the nodes' packets are interleaved.
        std::string seq;
        for (const auto& e : p)
            if (e.address == n) seq += hex(e.data) + " ";
        EXPECT_EQ(seq, "10 11 12 13 14 ") << "node " << n;
    }
    for (int n = 1; n <= 3; ++n) {
        const JvsNodeRecord* rec = JvsGetNodeRecord(n);
        ASSERT_NE(rec, nullptr);
        // The simulator counts its nodes from 0, the bus from 1.
        EXPECT_EQ(std::string(rec->ident), sim->ident(n - 1));
        EXPECT_EQ(rec->commandRevision, 0x13);
        EXPECT_EQ(rec->jvsRevision, 0x30);
        EXPECT_EQ(rec->commVersion, 0x10);
    }
    const JvsNodeRecord* io = JvsGetNodeRecord(1);
    // The feature table is indexed by the feature's code, which is also the first byte of its
    // entry. A zero there, as in entry 16 of the plain node, means that the node did not report
    // the feature.
    EXPECT_EQ(hex(std::vector<uint8_t>(io->features[1], io->features[1] + 4)), "01 02 0D 00");
    EXPECT_EQ(hex(std::vector<uint8_t>(io->features[2], io->features[2] + 4)), "02 02 00 00");
    EXPECT_EQ(io->features[16][0], 0);
    EXPECT_EQ(JvsGetNodeRecord(3)->features[16][0], 0x10);
    EXPECT_EQ(JvsGetNodeRecord(32), nullptr);
}

TEST_F(JvsBusTest, ReleaseSendsOnePacketPerNodeWithRequests) {
    startSim({NodeKind::Reader, NodeKind::Reader});
    ASSERT_EQ(JvsStart("COM2", testHook), 1);
    ASSERT_EQ(waitSettled(), JVS_STATE_DONE);
    {
        // The bus is settled here, so no hook call can slip in between this reset and the release
        // below.
        std::lock_guard<std::mutex> g(gHookMutex);
        gCalls.clear();
        gOverrun = 0;
    }
    const uint8_t ctl[2] = {0x01, 0x02}, flags[2] = {0x26, 0x01}, data = 0x61,
                  out[3] = {0x32, 0x01, 0x80};
    // Node 1 gets no request on purpose: the frame must pass over it without a packet.
    ASSERT_EQ(JvsQueue(0, ctl, 2), 1);
    ASSERT_EQ(JvsQueue(2, flags, 2), 1);
    ASSERT_EQ(JvsQueue(2, &data, 1), 1);
    ASSERT_EQ(JvsQueue(2, out, 3), 1);
    sim->clearLog();
    for (int frame = 0; frame < 3; ++frame) {
        // With the hook held the first frame cannot finish, so the second release is certain to
        // find it running.
        holdHook(true);
        ASSERT_EQ(JvsRelease(), 1);
        EXPECT_EQ(JvsRelease(), 0);  // the frame is still running
        holdHook(false);
        ASSERT_EQ(waitSettled(), JVS_STATE_DONE);
    }
    std::vector<jvssim::LogEntry> p = packets();
    // Two packets in each of three frames. The requests were queued once, before the loop, so a
    // release leaves the lists as they are.
    ASSERT_EQ(p.size(), 6u);
    for (size_t i = 0; i < p.size(); i += 2) {
        EXPECT_EQ(p[i].address, 0);
        EXPECT_EQ(hex(p[i].data), "01 02");
        EXPECT_EQ(p[i + 1].address, 2);
        // The three requests to node 2 travel in one packet, joined in the order they were queued.
        EXPECT_EQ(hex(p[i + 1].data), "26 01 61 32 01 80");
    }
    EXPECT_EQ(sim->readerOutput(1), 0x80);
    std::lock_guard<std::mutex> g(gHookMutex);
    // Each frame makes one call for node 0 and three for node 2, and three frames make 12.
    ASSERT_EQ(gCalls.size(), 12u);
    // Each hook sees what remains of the reply from its report byte.
    EXPECT_EQ(gCalls[0].node, 0);
    EXPECT_EQ(gCalls[0].remaining, 3);
    EXPECT_EQ(gCalls[1].node, 2);
    // The reply to node 2's packet has 2 + 25 + 1 = 28 bytes from the first report on. The hook
    // claims 2, leaving 26, then 25, leaving 1.
    EXPECT_EQ(gCalls[1].remaining, 2 + 25 + 1);
    EXPECT_EQ(gCalls[2].remaining, 25 + 1);
    EXPECT_EQ(gCalls[3].remaining, 1);
}

TEST_F(JvsBusTest, HookClaimingTooMuchEndsTheWalk) {
    startSim({NodeKind::Reader});
    ASSERT_EQ(JvsStart("COM2", testHook), 1);
    ASSERT_EQ(waitSettled(), JVS_STATE_DONE);
    {
        std::lock_guard<std::mutex> g(gHookMutex);
        gCalls.clear();
        // More than the 2 + 25 = 27 bytes the reply can hold for these two requests.
        gOverrun = 40;
    }
    const uint8_t flags[2] = {0x26, 0x01}, data = 0x61;
    JvsQueue(1, flags, 2);
    JvsQueue(1, &data, 1);
    ASSERT_EQ(JvsRelease(), 1);
    ASSERT_EQ(waitSettled(), JVS_STATE_DONE);
    std::lock_guard<std::mutex> g(gHookMutex);
    gOverrun = 0;
    // The second request is not shown to the hook, because the first claim ran past the end of the
    // reply. The frame itself still ends as done.
    EXPECT_EQ(gCalls.size(), 1u);
}

// A packet has six chances: the first sending and five repeats. Five bad replies are therefore
// survived and six are not. An unreadable or absent reply is asked for again with 2F, status 3
// makes the bus send the packet itself again, and status 2 fails the frame without a repeat.
TEST_F(JvsBusTest, ReplyFaults) {
    struct Case {
        Fault fault;
        int count;
        int endState;
    } cases[] = {
        {Fault::BadChecksum, 1, JVS_STATE_DONE}, {Fault::BadChecksum, 5, JVS_STATE_DONE},
        {Fault::BadChecksum, 6, JVS_STATE_ERROR}, {Fault::Status3, 2, JVS_STATE_DONE},
        {Fault::Status3, 6, JVS_STATE_ERROR},     {Fault::Silence, 1, JVS_STATE_DONE},
        {Fault::WrongAddress, 1, JVS_STATE_DONE}, {Fault::Status2, 1, JVS_STATE_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fault " << int(c.fault) << " x" << c.count);
        startSim({NodeKind::Reader});
        ASSERT_EQ(JvsStart("COM2", testHook), 1);
        ASSERT_EQ(waitSettled(), JVS_STATE_DONE);
        const uint8_t ctl[2] = {0x01, 0x02};
        JvsQueue(0, ctl, 2);
        // The last argument is the address whose replies are spoiled, here node 0. It is set after
        // the start, so the start does not use up the faults.
        sim->injectFault(c.fault, c.count, 0);
        sim->forceSense(1);  // no node after a reset: a failed bus stays failed
        sim->clearLog();
        ASSERT_EQ(JvsRelease(), 1);
        EXPECT_EQ(waitSettled(), c.endState) << sim->formatLog();
        if (c.endState != JVS_STATE_DONE) {
            // Only once the next reset is logged is it certain that the failed frame's packets are
            // all there.
            ASSERT_TRUE(waitReset());
        }
        std::vector<jvssim::LogEntry> p = packetsBeforeReset();
        if (c.fault == Fault::BadChecksum || c.fault == Fault::Silence ||
            c.fault == Fault::WrongAddress) {
            // Six faults still give five requests, as the first fault falls on the reply to the
            // packet itself.
            int asked = std::min(c.count, 5);
            ASSERT_EQ(int(p.size()), 1 + asked);
            for (size_t i = 1; i < p.size(); ++i)
                EXPECT_EQ(hex(p[i].raw), "E0 00 02 2F 31");
        } else if (c.fault == Fault::Status3) {
            ASSERT_EQ(int(p.size()), 1 + std::min(c.count, 5));
            for (const auto& e : p) EXPECT_EQ(hex(e.data), "01 02");  // resent as it was
        }
        // The fault count is used up and the request is still queued, so the same frame must now
        // succeed.
        if (c.endState == JVS_STATE_DONE) {  // and the bus goes on
            ASSERT_EQ(JvsRelease(), 1);
            EXPECT_EQ(waitSettled(), JVS_STATE_DONE);
        } else {
            EXPECT_EQ(JvsRelease(), 0);
        }
        // Called by hand so that the next case starts with a stopped bus. The framework calls it
        // once more after the last case.
        TearDown();
    }
}

// A line that keeps delivering bytes that never form a packet: each read ends
// at its byte limit, the retransmit requests run out and the bus fails; a stop
// in the middle of it returns at once.
TEST_F(JvsBusTest, BabblingLineFailsTheFrameAndNeverHoldsTheStop) {
    for (bool stopEarly : {false, true}) {
        SCOPED_TRACE(stopEarly ? "stopped while babbling" : "left to fail");
        startSim({NodeKind::Reader});
        ASSERT_EQ(JvsStart("COM2", testHook), 1);
        ASSERT_EQ(waitSettled(), JVS_STATE_DONE);
        const uint8_t ctl[2] = {0x01, 0x02};
        JvsQueue(0, ctl, 2);
        sim->injectFault(Fault::Babble, 1, 0);
        sim->forceSense(1);  // the failed bus stays failed
        sim->clearLog();
        ASSERT_EQ(JvsRelease(), 1);
        if (stopEarly) {
            // A failed state ends the wait too, in case the frame is over before this thread sees
            // it being handled.
            waitState([](int s) { return s == JVS_STATE_HANDLING || s < 0; });
            JvsStop();
            EXPECT_EQ(JvsGetState(), JVS_STATE_STOPPED);
        } else {
            EXPECT_EQ(waitSettled(), JVS_STATE_ERROR);
            ASSERT_TRUE(waitReset());
            std::vector<jvssim::LogEntry> p = packetsBeforeReset();
            ASSERT_EQ(p.size(), 6u);  // the packet and five retransmit requests
            for (size_t i = 1; i < p.size(); ++i) EXPECT_EQ(hex(p[i].raw), "E0 00 02 2F 31");
        }
        sim->clearFaults();
        TearDown();
    }
}

// The request to repeat goes to the node that was asked, so its checksum changes with the address:
// 02 + 02 + 2F = 33.
TEST_F(JvsBusTest, RetransmitCarriesTheNodeAddress) {
    startSim({NodeKind::Reader, NodeKind::Reader});
    ASSERT_EQ(JvsStart("COM2", testHook), 1);
    ASSERT_EQ(waitSettled(), JVS_STATE_DONE);
    const uint8_t flags[2] = {0x26, 0x01};
    JvsQueue(2, flags, 2);
    sim->injectFault(Fault::BadChecksum, 1, 2);
    sim->clearLog();
    ASSERT_EQ(JvsRelease(), 1);
    ASSERT_EQ(waitSettled(), JVS_STATE_DONE);
    std::vector<jvssim::LogEntry> p = packets();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(hex(p[1].raw), "E0 02 02 2F 33");
}

// A node that reports a bad checksum for its assignment has not taken the
// address: the resends address it, within the one start.
TEST_F(JvsBusTest, AssignmentReportedUnreadIsSentAgain) {
    startSim({NodeKind::Reader});
    // Set before the start because the assignment is part of it, and on FF because assignments are
    // broadcast.
    sim->injectFault(Fault::Status3, 2, 0xFF);
    ASSERT_EQ(JvsStart("COM2", testHook), 1);
    ASSERT_EQ(waitSettled(), JVS_STATE_DONE) << sim->formatLog();
    int resets = 0, assignments = 0;
    for (const jvssim::LogEntry& e : packets()) {
        // The comparison adds 0 or 1, so these are plain counts.
        resets += hex(e.data) == "F0 D9";
        assignments += hex(e.data) == "F1 01";
    }
    EXPECT_EQ(resets, 1);
    // Two assignments reported as unread and the one that was taken.
    EXPECT_EQ(assignments, 3);
    EXPECT_EQ(JvsGetNodeCount(), 1);
}

// Ten resets a second apart, the error, and after a second the next ten.
TEST_F(JvsBusTest, NoNodeGivesTenResetsThenErrorThenTriesAgain) {
    startSim({});
    JvsSetNodeWatch(nullptr);  // no answers to wait for: the resets keep their time
    // Time stands still from the error until it is read here.
    auto read = std::make_shared<std::atomic<bool>>(false);
    // The clock asks this from inside its sleeps. The lambda holds its own share of the flag, so
    // it stays valid even if an assertion ends the test early.
    clock.holdWhile([read] { return !*read && JvsGetState() == JVS_STATE_ERROR; });
    uint32_t t0 = clock.nowMs();
    ASSERT_EQ(JvsStart("COM2", testHook), 1);
    ASSERT_EQ(waitState([](int s) { return s != JVS_STATE_STARTING; }), JVS_STATE_ERROR);
    uint32_t elapsed = clock.nowMs() - t0;
    *read = true;
    // The eleventh packet is the first reset of the next round, and it can come only after time
    // runs again.
    ASSERT_TRUE(testsupport::waitFor([&] { return sim->packetCount() >= 11; }));
    EXPECT_EQ(JvsGetState(), JVS_STATE_ERROR);
    EXPECT_EQ(JvsRelease(), 0);
    JvsStop();
    std::vector<jvssim::LogEntry> p = packets();
    ASSERT_GE(p.size(), 11u);
    for (const auto& e : p) EXPECT_EQ(hex(e.data), "F0 D9");
    // A second after each reset (the waits between attempts: jvs_recovery_test).
    EXPECT_GE(elapsed, 10000u);
    // The margin covers the short sleeps besides the ten seconds. An eleventh second would exceed
    // it.
    EXPECT_LT(elapsed, 10500u);
}

TEST_F(JvsBusTest, ThirtyOneNodesAreTooMany) {
    startSim(std::vector<NodeKind>(31, NodeKind::Plain));
    ASSERT_EQ(JvsStart("COM2", testHook), 1);
    ASSERT_EQ(waitState([](int s) { return s != JVS_STATE_STARTING; }),
              JVS_STATE_TOO_MANY_NODES);
    JvsStop();
    std::vector<jvssim::LogEntry> p = packets();
    // One reset and 31 assignments.
    ASSERT_GE(p.size(), 32u);  // then the next attempt's reset, a second later
    // The 31st node (1F) is still given its address before the bus reports that there are too
    // many.
    EXPECT_EQ(hex(p[31].data), "F1 1F");
    // Whether the next attempt got as far as its reset depends on how soon the stop came.
    if (p.size() > 32) {
        EXPECT_EQ(hex(p[32].data), "F0 D9");
    }
    // Thirty nodes exactly are fine.
    TearDown();
    startSim(std::vector<NodeKind>(30, NodeKind::Plain));
    ASSERT_EQ(JvsStart("COM2", testHook), 1);
    EXPECT_EQ(waitSettled(), JVS_STATE_DONE);
    EXPECT_EQ(JvsGetNodeCount(), 30);
}

TEST_F(JvsBusTest, SenseDroppingWhilePollingIsAnError) {
    startSim({NodeKind::Reader});
    ASSERT_EQ(JvsStart("COM2", testHook), 1);
    ASSERT_EQ(waitSettled(), JVS_STATE_DONE);
    // With all nodes addressed the line reads 1, so a 0 means that some node has no address any
    // more.
    sim->forceSense(0);
    ASSERT_EQ(JvsRelease(), 1);
    // Waits for a failure alone, since waitSettled would also be content with a finished frame.
    EXPECT_EQ(waitState([](int s) { return s < 0; }), JVS_STATE_ERROR);
    EXPECT_EQ(JvsTimedCommand(1500), 0);
    JvsStop();
    EXPECT_EQ(JvsGetState(), JVS_STATE_STOPPED);
}

TEST_F(JvsBusTest, TimedCommand) {
    EXPECT_EQ(JvsTimedCommand(1500), 0);  // not started
    startSim({NodeKind::Reader});
    ASSERT_EQ(JvsStart("COM2", testHook), 1);
    sim->clearLog();
    ASSERT_EQ(waitSettled(), JVS_STATE_DONE);
    sim->clearLog();
    EXPECT_EQ(JvsTimedCommand(1500), 1);
    std::vector<jvssim::LogEntry> p = packets();
    ASSERT_EQ(p.size(), 2u) << sim->formatLog();
    EXPECT_EQ(p[0].address, 0);
    // The time follows the command high byte first: 1500 is 05 DC, as 5 * 256 + 220.
    EXPECT_EQ(hex(p[0].data), "05 05 DC");
    EXPECT_EQ(hex(p[1].data), "04");
    // Measured on the fast clock, so the second between the two packets costs about a millisecond
    // of real time. Both are logged by the time the call returns.
    EXPECT_GE(p[1].timeMs - p[0].timeMs, 900u);
    EXPECT_EQ(JvsGetState(), JVS_STATE_DONE);
}

// Watched as they come or looked at with the input (the desk's simulator).
TEST_F(JvsBusTest, LogShowsLineChanges) {
    for (bool watch : {true, false}) {
        startSim({NodeKind::Reader}, watch);
        ASSERT_EQ(JvsStart("COM2", testHook), 1);
        ASSERT_EQ(waitSettled(), JVS_STATE_DONE);
        // The lines may be logged just after the state.
        bool rts = false, sense = false;
        // The flags keep what earlier looks at the log have found, so the two changes need not
        // turn up together.
        testsupport::waitFor([&] {
            for (const auto& e : sim->log()) {
                rts = rts || e.kind == jvssim::LogEntry::Rts;
                sense = sense || (e.kind == jvssim::LogEntry::Sense && e.value == 1);
            }
            return rts && sense;
        });
        EXPECT_TRUE(rts) << watch;
        EXPECT_TRUE(sense) << watch;  // after the last address
        JvsStop();
        sim->stop();
    }
}

}  // namespace

// An idle simulator waits on the line without a time-out: each RTS change
// still wakes it (or, unwatched, is seen when the log is read), and the log
// keeps them in order.
TEST_F(JvsBusTest, IdleSimulatorLogsEachRtsChange) {
    for (bool watch : {true, false}) {
        startSim({NodeKind::Reader}, watch);
        // The bus is not started here: the test holds the master's end of the lines itself.
        platform::ModemLines lineEnd;
        ASSERT_TRUE(lineEnd.attach(sim->linesPath()));
        auto rtsLog = [&] {
            std::string s;
            for (const jvssim::LogEntry& e : sim->log())
                if (e.kind == jvssim::LogEntry::Rts) s += char('0' + e.value);
            return s;
        };
        // Each value differs from the one before, so each step is a real change and must add one
        // entry.
        const std::string want = "1010";
        for (size_t i = 0; i < want.size(); ++i) {
            lineEnd.setRts(want[i] == '1');
            // Waits for entry i + 1 before the next change, so two quick changes cannot cancel out
            // unseen. The wait also reads the log, which an unwatched simulator needs to notice
            // the change.
            ASSERT_TRUE(testsupport::waitFor([&] { return rtsLog().size() > i; })) << i;
        }
        // Comparing the whole string also catches an entry logged twice.
        EXPECT_EQ(rtsLog(), want) << watch;
        lineEnd.detach();
        sim->stop();
    }
}
