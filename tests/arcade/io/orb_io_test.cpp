// The cabinet I/O object on an in-process register file, without the bus.
#include "arcade/io/orb_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "arcade/io/cabinet_io_link.h"
#include "arcade/io/jvs_bus.h"
#include "platform/serial/clock.h"
#include "platform/zelbaio/register_file.h"
#include "platform/zelbaio/shm_registers.h"
#include "platform/zelbaio/zelbaio.h"
#include "tests/support/wait.h"

namespace {

using zelbaio::RegisterFile;

class OrbIOTest : public ::testing::Test {
protected:
    // The register file is installed before the object is created and uninstalled only after it
    // has been released, so the object never works on a destroyed file.
    RegisterFile regs;
    IOrbIO* io = nullptr;

    void SetUp() override {
        unsetenv("STRIVALON_ZELBAIO");
        zelbaio::InstallRegisterFile(&regs);
        regs.setBoardStatus(0, true);
        io = CreateOrbIO("COM2", ORBIO_FLAG_NO_BUS);
        ASSERT_NE(io, nullptr);
        ASSERT_EQ(GetOrbIO(), io);
    }
    void TearDown() override {
        // Goes through GetOrbIO rather than io, because a test may have released the fixture's
        // object or put another in its place. When none is left, the pointer is null and nothing
        // is released twice.
        if (GetOrbIO()) GetOrbIO()->Release();
        zelbaio::InstallRegisterFile(nullptr);
    }
    // Opens and polls until the status is 1.
    void openReady() {
        ASSERT_EQ(io->Open(), 0);
        ASSERT_EQ(io->Update(), 0);
        // The answer is thrown away on purpose: the first status after a successful poll is 0, and
        // only the next one is 1.
        io->GetStatus();
        ASSERT_EQ(io->GetStatus(), 1);
    }
};

// A plain test without the fixture, since the fixture would install a register file. Both halves
// must end alike, with 6 from Open and status -1, once for want of registers and once for want of
// a serial device.
TEST(OrbIOOpen, FailsWithoutBoard) {
    unsetenv("STRIVALON_ZELBAIO");
    zelbaio::InstallRegisterFile(nullptr);
    IOrbIO* io = CreateOrbIO("COM2", ORBIO_FLAG_NO_BUS);
    EXPECT_EQ(io->Open(), 6);
    EXPECT_EQ(io->GetStatus(), -1);
    io->Release();
    // Releasing also clears the pointer GetOrbIO hands out; the fixture's TearDown depends on
    // that.
    EXPECT_EQ(GetOrbIO(), nullptr);
    // A board but no serial device behind "COM2": the bus cannot start.
    RegisterFile regs;
    zelbaio::InstallRegisterFile(&regs);
    io = CreateOrbIO("/nonexistent/tty", 0);
    EXPECT_EQ(io->Open(), 6);
    EXPECT_EQ(io->GetStatus(), -1);
    io->Release();
    zelbaio::InstallRegisterFile(nullptr);
}

TEST_F(OrbIOTest, StatusGoesZeroZeroThenReady) {
    ASSERT_EQ(io->Open(), 0);
    EXPECT_EQ(io->GetStatus(), 0);  // not polled yet
    ASSERT_EQ(io->Update(), 0);
    // Drops the writes of Open and Update, so whatever is recorded below comes from GetStatus
    // alone. That call has to make an exchange by itself, and with nothing staged each value it
    // writes is 0.
    regs.clearWrites();
    EXPECT_EQ(io->GetStatus(), 0);  // first status: one exchange on an empty block
    EXPECT_FALSE(regs.writes().empty());
    for (auto& w : regs.writes()) EXPECT_EQ(w.second, 0u) << std::hex << w.first;
    EXPECT_EQ(io->GetStatus(), 1);
    EXPECT_EQ(io->GetPlayerCount(), 1);
    int32_t f[5];
    EXPECT_EQ(io->GetInputFeatures(0, f), 0);
    EXPECT_EQ(f[0], 2);
    EXPECT_EQ(f[1], 16);
    EXPECT_EQ(f[2], 2);
    // With one player counted, index 1 is out of range and is refused with 2.
    EXPECT_EQ(io->GetInputFeatures(1, f), 2);
    // Closing without the bus destroys the reader and answers 1.
    EXPECT_EQ(io->Close(), 1);
    EXPECT_EQ(io->GetStatus(), -1);
}

// Bits 16 and up of the status register run through 0, 1, 2, 3 and 0xFF in the table. The
// acknowledgement is expected from 3 on; a ready board also needs the low bit, so 0x00030000 is
// acknowledged but counts no player.
TEST_F(OrbIOTest, StatusRegisterAcknowledge) {
    io->Release();  // each case makes its own object
    struct Case {
        uint32_t raw;
        bool ready;
        bool ack;
    } cases[] = {
        {0x00000001, false, false}, {0x00010001, false, false}, {0x00020101, false, false},
        {0x00030001, true, true},   {0x00FF0001, true, true},   {0x00030000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.raw);
        RegisterFile r;
        zelbaio::InstallRegisterFile(&r);
        IOrbIO* o = CreateOrbIO("COM2", ORBIO_FLAG_NO_BUS);
        ASSERT_EQ(o->Open(), 0);
        r.poke(0x4000, c.raw);  // after the opening's own report
        r.clearWrites();
        ASSERT_EQ(o->Update(), 0);
        // The acknowledgement is a write of 0 back to the status register, 0x4000. Clearing the
        // record after the poke makes sure that only the write made by Update is found.
        bool acked = false;
        for (auto& w : r.writes())
            if (w.first == 0x4000 && w.second == 0) acked = true;
        EXPECT_EQ(acked, c.ack);
        EXPECT_EQ(o->GetPlayerCount() > 0, c.ready);
        // This is the first status after the opening, so a ready board answers 0 here and not yet
        // 1.
        EXPECT_EQ(o->GetStatus(), c.ready ? 0 : -1);
        o->Release();
    }
    // The file of the last case is gone once the loop ends, so the fixture's own is installed
    // again in place of a dangling pointer.
    zelbaio::InstallRegisterFile(&regs);
}

// Sets one input bit at a time and expects exactly one bit in the 16-byte record. Input 0x100, for
// example, belongs to byte 1, bit 5, so rec[1] is 0x80 >> 2 = 0x20 and the other fifteen bytes are
// 0.
TEST_F(OrbIOTest, SwitchRecordFromInputWord) {
    openReady();
    struct Case {
        uint32_t input;
        int byte;
        int bit;
    } cases[] = {
        {0x40, 0, 7},        {0x80, 0, 6},        {0x10, 1, 7},        {0x04, 1, 6},
        {0x100, 1, 5},       {0x40000, 1, 0},     {0x100000, 2, 7},    {0x40000000, 2, 2},
        {0x20, 3, 7},        {0x08, 3, 6},        {0x80000, 3, 0},     {0x200000, 4, 7},
        {0x80000000u, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.input);
        regs.setInputWord(0, 0, c.input);
        ASSERT_EQ(io->Update(), 0);
        uint8_t rec[16];
        ASSERT_EQ(io->GetSwitchState(0, rec), 0);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(rec[i], i == c.byte ? (0x80 >> (7 - c.bit)) : 0) << i;
        // A button word is two record bytes with the lower index on top: bytes 1 and 2 for word 0,
        // bytes 3 and 4 for word 1. Input 0x40000 sets rec[1] to 0x01, which makes word 0 0x0100.
        // Inputs 0x40 and 0x80 land in byte 0 and leave both words at 0.
        uint32_t p1 = (uint32_t(rec[1]) << 8) | rec[2], p2 = (uint32_t(rec[3]) << 8) | rec[4];
        EXPECT_EQ(io->GetButtonWord(0), p1);
        EXPECT_EQ(io->GetButtonWord(1), p2);
        // OrbIOInputBit is the way back, from byte and bit to the input mask, and has to agree
        // with the table in every case.
        EXPECT_EQ(OrbIOInputBit(c.byte, c.bit), c.input);
    }
    // Unused input bits never show.
    regs.setInputWord(0, 0, 0x03);
    io->Update();
    uint8_t rec[16];
    io->GetSwitchState(0, rec);
    for (uint8_t b : rec) EXPECT_EQ(b, 0);
    // Bad indexes are answered differently: the switch record returns 2, while the button word has
    // no error value and reads as 0.
    EXPECT_EQ(io->GetSwitchState(2, rec), 2);
    EXPECT_EQ(io->GetButtonWord(4), 0u);
}

TEST_F(OrbIOTest, PlayerSwap) {
    regs.setBoardStatus(1, true);
    openReady();
    ASSERT_EQ(io->GetPlayerCount(), 2);
    regs.setInputWord(0, 0, 0x10);  // board 0: first player's start
    regs.setInputWord(1, 0, 0x40);  // board 1: test switch
    io->Update();
    uint8_t rec[16];
    // No poll follows the swap, so it has to act on the data already read.
    io->SetSwapPlayers(true);
    io->GetSwitchState(0, rec);
    EXPECT_EQ(rec[0], 0x80);  // board 1's
    io->GetSwitchState(1, rec);
    EXPECT_EQ(rec[1], 0x80);
    // Words 0 and 1 now belong to board 1, whose test switch sits in byte 0 and is in no button
    // word. The start of board 0, 0x10, is byte 1, bit 7, and so shows up as 0x8000 in word 2.
    EXPECT_EQ(io->GetButtonWord(0), 0u);
    EXPECT_EQ(io->GetButtonWord(2), 0x8000u);
    io->SetSwapPlayers(false);
    EXPECT_EQ(io->GetButtonWord(0), 0x8000u);
}

// The two reads treat the swap differently while only one player is counted: the switch record
// ignores it, the button words follow it. Code that mixes both reads has to allow for this.
TEST_F(OrbIOTest, SwapWithOnePlayerStillSwapsButtonWords) {
    openReady();
    regs.setInputWord(0, 0, 0x10);
    io->Update();
    io->SetSwapPlayers(true);
    uint8_t rec[16];
    io->GetSwitchState(0, rec);
    EXPECT_EQ(rec[1], 0x80);  // player 0 stays board 0
    EXPECT_EQ(io->GetButtonWord(0), 0u);
    EXPECT_EQ(io->GetButtonWord(2), 0x8000u);
}

TEST_F(OrbIOTest, ReadyBoardOneBehindBoardZeroFillsFirstPlaces) {
    regs.setBoardStatus(0, false);
    regs.setBoardStatus(1, true);
    ASSERT_EQ(io->Open(), 0);
    regs.setInputWord(1, 0, 0x10);
    ASSERT_EQ(io->Update(), 0);
    // Board 1 alone does not count as a player, so the status is an error, yet its start button
    // already appears in word 0 rather than word 2.
    EXPECT_EQ(io->GetPlayerCount(), 0);
    EXPECT_EQ(io->GetStatus(), -1);
    EXPECT_EQ(io->GetButtonWord(0), 0x8000u);
}

// A board that comes or goes is an error until the count has held for a
// second of polls; a count that flips back and forth stays an error.
TEST_F(OrbIOTest, PlayerCountChangeHoldsUntilTheBoardSettles) {
    openReady();
    // Asks for the status once after n polls, not after each of them. The number of status calls
    // matters, because the first one after settling answers 0 and the next 1.
    auto polls = [&](int n) {
        for (int i = 0; i < n; ++i) io->Update();
        return io->GetStatus();
    };
    regs.setBoardStatus(1, true);
    EXPECT_EQ(polls(1), -1);
    EXPECT_EQ(polls(30), -1);
    regs.setBoardStatus(1, false);  // gone again: the count starts over
    // The count is back at its old value of 1, but that gives no shortcut: 59 polls are still an
    // error and the 60th ends it. The 31 polls made with two boards do not help.
    EXPECT_EQ(polls(59), -1);
    EXPECT_EQ(polls(1), 0);  // held 60 polls: the first status exchange again
    EXPECT_EQ(io->GetStatus(), 1);
    EXPECT_EQ(io->GetPlayerCount(), 1);
    regs.setBoardStatus(1, true);
    EXPECT_EQ(polls(59), -1);
    EXPECT_EQ(polls(1), 0);
    EXPECT_EQ(io->GetStatus(), 1);
    EXPECT_EQ(io->GetPlayerCount(), 2);
}

// The register file's owner serving one program after another (regsim): the
// second opening sees the board as it is although the first acknowledged its
// report, so its first poll already counts the player.
TEST(OrbIOShared, SecondOpeningOnTheSameRegisterFileGetsReady) {
    // The process id keeps test programs that run at the same time off each other's shared
    // registers.
    const std::string name = "orbio-test-" + std::to_string(getpid());
    RegisterFile regs;
    regs.setBoardStatus(0, true);
    zelbaio::ShmRegisterServer server;
    ASSERT_TRUE(server.start(name, &regs));
    // The owner's thread answers late on a loaded machine: only a hang fails.
    zelbaio::ShmRegisterClient::SetReplyBudgetMs(
        int(std::chrono::duration_cast<std::chrono::milliseconds>(testsupport::kHangBudget).count()));
    zelbaio::InstallRegisterFile(nullptr);
    // With no file installed in the process, this variable is what leads the object to the
    // server's registers.
    setenv("STRIVALON_ZELBAIO", ("shm:" + name).c_str(), 1);
    // Each run releases its object and the next one opens on the same registers, which still carry
    // the effects of the earlier acknowledgement. One poll must be enough to count the player in
    // each run.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        IOrbIO* io = CreateOrbIO("COM2", ORBIO_FLAG_NO_BUS);
        ASSERT_EQ(io->Open(), 0);
        ASSERT_EQ(io->Update(), 0);
        EXPECT_EQ(io->GetPlayerCount(), 1);
        EXPECT_EQ(io->GetStatus(), 0);
        for (int i = 0; i < 3; ++i) io->Update();
        EXPECT_EQ(io->GetStatus(), 1);
        io->Release();
    }
    // The variable and the reply budget apply to the whole process, so both are put back for the
    // tests that follow.
    unsetenv("STRIVALON_ZELBAIO");
    zelbaio::ShmRegisterClient::SetReplyBudgetMs(500);
    server.stop();
}

// The top bit makes the count -1 and the condition 1, whatever the other bits hold. Without it,
// values up to 0x3FFF are taken as they are, 0x4000 reads as 0, and the larger ones in the table,
// such as 0x4001, read as 0x3FFF.
TEST_F(OrbIOTest, CoinRegisterValues) {
    openReady();
    struct Case {
        uint32_t raw;
        int count;
        int condition;
    } cases[] = {
        {0x00000000, 0, 0},      {0x00000005, 5, 0},      {0x00003FFF, 0x3FFF, 0},
        {0x00004000, 0, 0},      {0x00004001, 0x3FFF, 0}, {0x7FFFFFFF, 0x3FFF, 0},
        {0x80000005, -1, 1},     {0x80004001, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.raw);
        regs.poke(0x4140, c.raw);
        ASSERT_EQ(io->Update(), 0);
        EXPECT_EQ(io->GetCoinCounter(0, 0), c.count);
        EXPECT_EQ(io->GetCoinCondition(0, 0), c.condition);
    }
}

// Slots 0 to 3 of boards 0 and 1 are accepted, even though only board 0 is ready here. A bad slot
// gives 1 and a bad board gives 2 from the calls that return a code; the counter is -1 and the
// condition 4 for both.
TEST_F(OrbIOTest, CoinArguments) {
    openReady();
    struct Case {
        int board, slot, counter, condition, add, state;
    } cases[] = {
        {0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0},   {0, 2, 0, 0, 0, 0},  {1, 3, 0, 0, 0, 0},
        {0, 4, -1, 4, 1, 1}, {2, 0, -1, 4, 2, 2}, {-1, 0, -1, 4, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.board << "/" << c.slot);
        EXPECT_EQ(io->GetCoinCounter(c.board, c.slot), c.counter);
        EXPECT_EQ(io->GetCoinCondition(c.board, c.slot), c.condition);
        EXPECT_EQ(io->AddCoinCounter(c.board, c.slot, 1), c.add);
        EXPECT_EQ(io->GetCoinCounterState(c.board, c.slot), c.state);
    }
}

TEST_F(OrbIOTest, CoinDeltaIsWrittenNegatedOnce) {
    openReady();
    regs.addCoins(0, 0, 5);
    regs.addCoins(1, 1, 2);
    io->Update();
    EXPECT_EQ(io->GetCoinCounter(0, 0), 5);
    // AddCoinCounter only stages the amount. The two calls for this slot add up to 3 and must
    // leave as a single write of -3 with the next poll, which takes the counter from 5 to 2.
    EXPECT_EQ(io->AddCoinCounter(0, 0, 2), 0);
    EXPECT_EQ(io->AddCoinCounter(0, 0, 1), 0);
    EXPECT_EQ(io->AddCoinCounter(1, 1, 2), 0);
    regs.clearWrites();
    io->Update();
    int coinWrites = 0;
    for (auto& w : regs.writes()) {
        if (w.first == 0x4140) {
            EXPECT_EQ(w.second, uint32_t(-3));
            ++coinWrites;
        }
        if (w.first == 0x41C4) {
            EXPECT_EQ(w.second, uint32_t(-2));
            ++coinWrites;
        }
    }
    EXPECT_EQ(coinWrites, 2);
    EXPECT_EQ(io->GetCoinCounter(0, 0), 2);
    EXPECT_EQ(io->GetCoinCounter(1, 1), 0);
    regs.clearWrites();
    // A poll without new amounts must not touch the coin register again, or the same coins would
    // be taken off twice.
    io->Update();
    for (auto& w : regs.writes()) EXPECT_NE(w.first, 0x4140u);
}

TEST_F(OrbIOTest, FailedExchangeKeepsStateAndStagedCoins) {
    openReady();
    regs.setInputWord(0, 0, 0x10);
    regs.addCoins(0, 0, 4);
    io->Update();
    io->AddCoinCounter(0, 0, 4);
    regs.failAccess(true);
    EXPECT_EQ(io->Update(), 6);
    EXPECT_EQ(io->GetStatus(), -1);  // not ready while the registers fail
    regs.failAccess(false);
    // The switch is let go in the registers, but no poll has read that yet, so the record below
    // must still show it pressed.
    regs.setInputWord(0, 0, 0);
    uint8_t rec[16];
    io->GetSwitchState(0, rec);
    EXPECT_EQ(rec[1], 0x80);  // the previous poll's switches
    EXPECT_EQ(io->GetCoinCounter(0, 0), 4);
    EXPECT_EQ(io->Update(), 0);
    // An object that has been ready before returns straight to 1 after a failed poll, without the
    // 0 that follows an opening.
    EXPECT_EQ(io->GetStatus(), 1);
    EXPECT_EQ(regs.coinCount(0, 0), 0);  // the delta still went out
    EXPECT_EQ(io->GetCoinCounter(0, 0), 0);
}

// Registers that do not answer at the opening (an owner answering late) leave
// the object open: the polls are an error until the board answers, then the
// status comes up as after any opening, without opening again.
TEST_F(OrbIOTest, OpeningWhileTheRegistersFailGetsReadyOnceTheyAnswer) {
    regs.failAccess(true);
    // Open still answers 0, since a register file is installed and merely fails; without one it
    // answers 6.
    ASSERT_EQ(io->Open(), 0);
    EXPECT_EQ(io->Update(), 6);
    EXPECT_EQ(io->GetStatus(), -1);
    regs.failAccess(false);
    ASSERT_EQ(io->Update(), 0);
    EXPECT_EQ(io->GetStatus(), 0);
    EXPECT_EQ(io->GetStatus(), 1);
    EXPECT_EQ(io->GetPlayerCount(), 1);
}

TEST_F(OrbIOTest, SideDetect) {
    regs.setBoardStatus(1, true);
    openReady();
    io->SetSideDetectMode(1);
    io->Update();
    EXPECT_FALSE(io->GetSwapPlayers());
    regs.addCoins(1, 0, 1);
    io->Update();
    // The first coin seen on board 1 turns the swap on and ends the detection, so the manual
    // setting below is not overruled by later polls.
    EXPECT_TRUE(io->GetSwapPlayers());
    regs.addCoins(0, 0, 1);
    io->SetSwapPlayers(false);
    io->Update();
    EXPECT_FALSE(io->GetSwapPlayers());  // detection has ended
    // Both boards hold a coin by now, and the restarted detection settles on board 0, which means
    // no swap.
    io->RestartSideDetect();
    io->Update();
    EXPECT_FALSE(io->GetSwapPlayers());  // board 0 has a coin first
}

TEST_F(OrbIOTest, OutputWordAndTimeoutWithoutBus) {
    openReady();
    // The cast to the concrete class is there to reach SetOutputWord. The word gets into the
    // registers with the next poll.
    static_cast<OrbIO_FastIO*>(io)->SetOutputWord(1, 0x1234);
    io->Update();
    EXPECT_EQ(regs.outputWord(1, 0), 0x1234u);
    EXPECT_EQ(io->SetTimeout(1500), 0);
    EXPECT_EQ(io->GetBoardStatus(), -1);
}

TEST_F(OrbIOTest, CoinFlushAtExit) {
    io->Release();
    CabinetIOLink link;
    // The link comes with an object of its own. It is replaced by one without the bus, so that the
    // flush can be watched in regs; the fixture's object was released before that.
    link.io->Release();
    link.io = io = CreateOrbIO("COM2", ORBIO_FLAG_NO_BUS);
    // The coins are added before openReady, whose poll reads them into the object. The link can
    // hand back only what a poll has seen.
    regs.addCoins(0, 0, 3);
    openReady();
    ASSERT_EQ(io->GetCoinCounter(0, 0), 3);
    regs.clearWrites();
    link.ConsumeCoins();
    bool flushed = false;
    for (auto& w : regs.writes())
        if (w.first == 0x4140) flushed = w.second == uint32_t(-3);
    EXPECT_TRUE(flushed);
    EXPECT_EQ(regs.coinCount(0, 0), 0);
    EXPECT_EQ(io->GetStatus(), -1);  // closed
}

// The board's owner answers late at the exit: the hand-back goes out with a
// later exchange; one that never answers holds the exit for a while only.
TEST_F(OrbIOTest, CoinFlushAtExitWaitsForABoardThatAnswersLate) {
    // A clock that never really sleeps: it adds up the time asked for and counts the sleeps. With
    // answerAfter at 3 the third sleep makes the registers answer again; -1 only moves further
    // from 0, so they never do.
    struct Steps : platform::Clock {
        RegisterFile* regs = nullptr;
        int answerAfter = 0;
        uint32_t t = 0;
        uint32_t nowMs() override { return t; }
        void sleepMs(uint32_t ms) override {
            t += ms;
            if (--answerAfter == 0) regs->failAccess(false);
        }
    };
    for (const int late : {3, -1}) {
        SCOPED_TRACE(late > 0 ? "late" : "never");
        if (io) io->Release();
        {
            CabinetIOLink link;  // releases io at its end
            link.io->Release();
            link.io = io = CreateOrbIO("COM2", ORBIO_FLAG_NO_BUS);
            // Tops the counter up to exactly 3, whatever an earlier round left in the registers.
            regs.addCoins(0, 0, 3 - regs.coinCount(0, 0));
            openReady();
            ASSERT_EQ(io->GetCoinCounter(0, 0), 3);
            Steps clock;
            clock.regs = &regs;
            clock.answerAfter = late;
            JvsSetClock(&clock);
            regs.failAccess(true);
            link.ConsumeCoins();
            // The clock is a local variable, so it has to be taken out again before it goes out of
            // scope.
            JvsSetClock(nullptr);
            regs.failAccess(false);
            // A late board has taken all three coins off. One that never answered keeps its 3, and
            // the wait is bounded at 3100 ms of the clock's own time.
            EXPECT_EQ(regs.coinCount(0, 0), late > 0 ? 0 : 3);
            EXPECT_LE(clock.t, 3100u);
            EXPECT_EQ(io->GetStatus(), -1);  // closed
        }
        // The link has already released this object; without the null, the next round would
        // release it a second time.
        io = nullptr;
    }
}

}  // namespace
