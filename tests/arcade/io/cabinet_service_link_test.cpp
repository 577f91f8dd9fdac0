/*
 * Exercises CabinetServiceLink against CabSim, a simulated listener at the other end of its pipe.
 * The link reports plays and requests as single event bytes, and separately keeps a pending event
 * and byte that show whether reports are still open. Callers raise the public counters themselves,
 * write the byte and then refresh the pending state, while EndPlay does its part in one call.
 * Registry values and the listener must be in place before the link is constructed, because it
 * takes them up at that point.
 */
#include "arcade/io/cabinet_service_link.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/cabsvc/cabsvc.h"
#include "runtime_env.h"
#include "sim/cabsim/cab_sim.h"

namespace {

class CabinetServiceTest : public ::testing::Test {
protected:
    PrivateRuntime runtime;
    // Runs after the test's own simulator and link are destroyed, so shared objects do not carry
    // over into the next test.
    void TearDown() override { cabsim::CabSim::removeObjects(); }
};

std::vector<uint8_t> bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> out;
    for (int b : v) out.push_back(uint8_t(b));
    return out;
}

TEST_F(CabinetServiceTest, EventBytesCountersAndGameResult) {
    // The three values come back below as coinCredit, resolution and userSelectEnable.
    ASSERT_TRUE(cabsim::CabSim::seedRegistry(3, 1, 1));
    cabsim::CabSim sim;
    ASSERT_TRUE(sim.start());
    CabinetServiceLink link;
    ASSERT_TRUE(link.PipeValid());
    EXPECT_FALSE(sim.pipeUnavailableEvent());
    EXPECT_EQ(link.coinCredit, 3u);
    EXPECT_EQ(link.resolution, 1u);
    EXPECT_EQ(link.userSelectEnable, 1u);
    EXPECT_FALSE(sim.pendingEvent());
    EXPECT_EQ(sim.pendingByte(), 0);

    EXPECT_FALSE(link.EndPlay());  // none open: nothing written
    for (int i = 0; i < 2; ++i) {  // two plays start, as the arcade record does it
        ++link.openPlays;
        link.WriteEventByte(CABSVC_PLAY_START);
        link.UpdatePendingState();
    }
    link.WriteEventByte(CABSVC_CONTINUE);
    EXPECT_TRUE(link.EndPlay());
    // One of the two plays is still open, so the pending state holds until the second EndPlay.
    EXPECT_TRUE(sim.pendingEvent());
    EXPECT_EQ(sim.pendingByte(), 1);
    EXPECT_TRUE(link.EndPlay());
    EXPECT_FALSE(sim.pendingEvent());
    EXPECT_EQ(sim.pendingByte(), 0);

    // Without an open test-mode request the value is neither published nor announced by a byte.
    link.gameResult = 5;
    EXPECT_FALSE(link.SendGameResult());  // no test-mode request yet
    uint32_t result = 0;
    EXPECT_FALSE(cabsim::CabSim::gameResult(result));
    ++link.openTestModeRequests;
    link.gameResult = 0;
    link.WriteEventByte(CABSVC_TEST_MODE);
    link.UpdatePendingState();
    EXPECT_TRUE(sim.pendingEvent());
    link.gameResult = 7;
    EXPECT_TRUE(link.SendGameResult());
    EXPECT_EQ(link.openTestModeRequests, 1);  // not lowered
    ASSERT_TRUE(cabsim::CabSim::gameResult(result));
    EXPECT_EQ(result, 7u);

    ASSERT_TRUE(sim.waitFor(7));
    // In order: two play starts (0, 0), the continue (4), two play ends (8, 8), the test-mode
    // request (12) and the game result (14). The refused EndPlay and SendGameResult calls left no
    // byte.
    EXPECT_EQ(sim.received(), bytes({0, 0, 4, 8, 8, 12, 14}));

    // Coin and credit values alone keep reports pending.
    link.openTestModeRequests = 0;
    link.coins = 2;
    link.UpdatePendingState();
    // The byte is a flag and not a count: two coins still give 1.
    EXPECT_EQ(sim.pendingByte(), 1);
    link.coins = 0;
    link.UpdatePendingState();
    EXPECT_EQ(sim.pendingByte(), 0);
}

TEST_F(CabinetServiceTest, SharedValue) {
    cabsim::CabSim sim;
    ASSERT_TRUE(sim.start());
    CabinetServiceLink link;
    EXPECT_EQ(link.ReadSharedValue(), -1);
    sim.setSharedValue(false, 12000);
    // A stored value marked as not valid reads the same as one that was never set.
    EXPECT_EQ(link.ReadSharedValue(), -1);
    sim.setSharedValue(true, 12000);
    EXPECT_EQ(link.ReadSharedValue(), 12000);
}

TEST_F(CabinetServiceTest, NoListener) {
    CabinetServiceLink link;
    EXPECT_FALSE(link.PipeValid());
    EXPECT_EQ(link.coinCredit, 1u);  // defaults without registry values
    EXPECT_EQ(link.resolution, 0u);
    EXPECT_EQ(link.userSelectEnable, 0u);
    platform::cabsvc::SharedEvent unavailable, pending;
    ASSERT_TRUE(unavailable.open(CabinetServiceLink::kPipeUnavailableEvent, false));
    ASSERT_TRUE(pending.open(CabinetServiceLink::kPendingEvent, false));
    EXPECT_TRUE(unavailable.isSet());
    ++link.openPlays;
    link.WriteEventByte(CABSVC_PLAY_START);
    link.UpdatePendingState();
    EXPECT_TRUE(pending.isSet());
    // Plays are counted and closed as usual without a pipe, so the result does not depend on a
    // byte being delivered.
    EXPECT_TRUE(link.EndPlay());
    EXPECT_EQ(link.openPlays, 0);
    EXPECT_FALSE(pending.isSet());
    // A listener that comes later is not used: the pipe is opened once.
    cabsim::CabSim sim;
    ASSERT_TRUE(sim.start());
    ++link.openPlays;
    EXPECT_TRUE(link.EndPlay());
    // Waiting briefly for one byte must time out, which shows that the play end above did not
    // reach the late listener.
    EXPECT_FALSE(sim.waitFor(1, 50));
}

}  // namespace
