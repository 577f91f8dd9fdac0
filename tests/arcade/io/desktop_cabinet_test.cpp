// The desktop cabinet: keys and pad drive the same I/O object a cabinet has.
#include "arcade/io/desktop_cabinet.h"

#include <SDL/SDL_keysym.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "arcade/io/cabinet_io_link.h"
#include "arcade/io/orb_io.h"
#include "jvs_fixture.h"
#include "platform/zelbaio/register_file.h"
#include "platform/zelbaio/zelbaio.h"

namespace {

struct CardListener : RFIDCallback {
    int results = 0;
    uint8_t id[16] = {};
    void OnReadResult(CabinetIOLink*, const uint8_t*, const uint8_t i[16]) override {
        ++results;
        std::memcpy(id, i, 16);
    }
};

class DesktopCabinetTest : public ::testing::Test {
protected:
    FastClock clock;
    void SetUp() override {
        unsetenv("STRIVALON_ZELBAIO");
        unsetenv("STRIVALON_COM2");
        unsetenv("STRIVALON_CABINET");
        zelbaio::InstallRegisterFile(nullptr);
        JvsSetClock(&clock);
    }
    void TearDown() override {
        DesktopCabinet::StopDefault();
        JvsSetClock(nullptr);
        unsetenv("STRIVALON_CABINET");
    }
    static void frame(CabinetIOLink& link) {
        JvsBusTest::waitState([](int s) { return s == JVS_STATE_DONE || s < 0; });
        link.Poll();
    }
    static uint8_t switchByte(IOrbIO* io, int byte) {
        uint8_t rec[16];
        io->GetSwitchState(0, rec);
        return rec[byte];
    }
};

TEST_F(DesktopCabinetTest, SwitchedOffMeansNoCabinetIO) {
    setenv("STRIVALON_CABINET", "off", 1);
    EXPECT_FALSE(DesktopCabinet::Enabled());
    IOrbIO* io = CreateOrbIO("COM2", 0);
    EXPECT_EQ(io->Open(), 6);
    io->Release();
    CabinetIOLink link;
    EXPECT_FALSE(link.Open());
    EXPECT_EQ(link.io, nullptr);
    EXPECT_EQ(DesktopCabinet::Instance(), nullptr);
    link.Poll();
    EXPECT_FALSE(link.StartRFIDRead(1000));
    link.ConsumeCoins();
    EXPECT_FALSE(link.Close());
}

TEST_F(DesktopCabinetTest, ConfiguredBoardOrPortTurnsItOff) {
    setenv("STRIVALON_COM2", "/dev/ttyS1", 1);
    EXPECT_FALSE(DesktopCabinet::Enabled());
    unsetenv("STRIVALON_COM2");
    setenv("STRIVALON_ZELBAIO", "shm", 1);
    EXPECT_FALSE(DesktopCabinet::Enabled());
    unsetenv("STRIVALON_ZELBAIO");
    EXPECT_TRUE(DesktopCabinet::Enabled());
}

// Without a clock set for the bus, the desktop cabinet's bus waits on the
// in-process node; a clock set by someone else is left alone.
TEST_F(DesktopCabinetTest, BusWaitsRunOnTheNodeClockUnlessOneIsSet) {
    JvsSetClock(nullptr);
    {
        CabinetIOLink link;
        ASSERT_TRUE(link.Open());
        platform::Clock& bus = JvsClock();
        EXPECT_NE(&bus, &platform::systemClock());
        EXPECT_NE(dynamic_cast<DesktopCabinet::NodeClock*>(&bus), nullptr);
        for (int i = 0; i < 50 && link.io->GetStatus() != 1; ++i) frame(link);
        EXPECT_EQ(link.io->GetStatus(), 1);   // the node answered with the short waits
        link.Close();
        DesktopCabinet::StopDefault();
        EXPECT_EQ(&JvsClock(), &platform::systemClock());
    }
    JvsSetClock(&clock);
    CabinetIOLink link;
    ASSERT_TRUE(link.Open());
    EXPECT_EQ(&JvsClock(), &clock);
}

TEST_F(DesktopCabinetTest, KeysReachTheIOObject) {
    CabinetIOLink link;
    ASSERT_TRUE(link.Open());
    DesktopCabinet* desk = DesktopCabinet::Instance();
    ASSERT_NE(desk, nullptr);
    IOrbIO* io = link.io;
    for (int i = 0; i < 50 && io->GetStatus() != 1; ++i) frame(link);
    ASSERT_EQ(io->GetStatus(), 1);

    // Key 5 raises the coin counter, once per press.
    EXPECT_EQ(io->GetCoinCounter(0, 0), 0);
    desk->FeedKey(SDLK_5, true);
    desk->FeedKey(SDLK_5, true);  // key repeat
    frame(link);
    EXPECT_EQ(io->GetCoinCounter(0, 0), 1);
    desk->FeedKey(SDLK_5, false);
    desk->FeedKey(SDLK_5, true);
    frame(link);
    EXPECT_EQ(io->GetCoinCounter(0, 0), 2);

    // Key 1 sets the start bit while held.
    desk->FeedKey(SDLK_1, true);
    frame(link);
    EXPECT_EQ(switchByte(io, 1) & 0x80, 0x80);
    EXPECT_EQ(io->GetButtonWord(0) & 0x8000u, 0x8000u);
    desk->FeedKey(SDLK_1, false);
    frame(link);
    EXPECT_EQ(io->GetButtonWord(0), 0u);

    // A tap between two polls is seen by the next poll, once; a tap during a
    // held key changes nothing.
    struct Tap {
        const char* what;
        std::vector<bool> downs;  // key events before the poll
        std::vector<uint32_t> polls;  // start bit of the next polls
    } taps[] = {
        {"down and up", {true, false}, {0x8000u, 0}},
        {"two taps", {true, false, true, false}, {0x8000u, 0}},
        {"held", {true}, {0x8000u, 0x8000u}},
        {"released", {false}, {0, 0}},
    };
    for (const Tap& t : taps) {
        SCOPED_TRACE(t.what);
        for (bool down : t.downs) desk->FeedKey(SDLK_1, down);
        for (uint32_t bit : t.polls) {
            frame(link);
            EXPECT_EQ(io->GetButtonWord(0) & 0x8000u, bit);
        }
    }
    desk->FeedPad(0, 0, 0x01);  // the pad's buttons alike
    desk->FeedPad(0, 0, 0);
    frame(link);
    EXPECT_EQ(switchByte(io, 1), 0x02);
    frame(link);
    EXPECT_EQ(switchByte(io, 1), 0);

    struct Case {
        int key;
        int byte;
        uint8_t mask;
    } cases[] = {{SDLK_F2, 0, 0x80}, {SDLK_9, 1, 0x40},    {SDLK_UP, 1, 0x20},
                 {SDLK_LEFT, 1, 0x08}, {SDLK_z, 1, 0x02},  {SDLK_x, 1, 0x01},
                 {SDLK_v, 2, 0x80},   {SDLK_s, 2, 0x10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        desk->FeedKey(c.key, true);
        frame(link);
        EXPECT_EQ(switchByte(io, c.byte), c.mask);
        desk->FeedKey(c.key, false);
        frame(link);
        EXPECT_EQ(switchByte(io, c.byte), 0);
    }
    desk->FeedPad(0, 32767, 0x01);  // down and button 0
    frame(link);
    EXPECT_EQ(switchByte(io, 1), 0x10 | 0x02);
    desk->FeedPad(0, 0, 0);
    frame(link);
    EXPECT_EQ(switchByte(io, 1), 0);

    // F3 puts the card on the reader; a read finds it.
    CardListener l;
    link.SetRFIDCallback(&l);
    uint8_t card[24];
    for (int i = 0; i < 24; ++i) card[i] = uint8_t(0x5A ^ i);
    desk->SetCard(card);
    desk->FeedKey(SDLK_F3, true);
    desk->FeedKey(SDLK_F3, false);
    EXPECT_TRUE(desk->CardPresent());
    frame(link);
    ASSERT_TRUE(link.StartRFIDRead(10000));
    for (int i = 0; i < 10 && l.results == 0; ++i) frame(link);
    EXPECT_EQ(link.serialResult, CARD_READ_OK);
    EXPECT_EQ(link.idResult, CARD_READ_OK);
    EXPECT_TRUE(std::memcmp(l.id, card + 8, 16) == 0);
    link.RemoveRFIDCallback(&l);

    // The coins go back to the board at exit.
    link.ConsumeCoins();
    EXPECT_EQ(desk->Registers().coinCount(0, 0), 0);
}

// The in-process node answering far later than a board's time-outs allow (a
// busy machine keeping its thread from running): the bus waits for it, so
// no frame fails and the cabinet stays ready. A node that stays silent
// although it took the packet still fails as on a board.
TEST_F(DesktopCabinetTest, LateNodeIsWaitedForButASilentOneFails) {
    JvsSetClock(nullptr);  // the desk's own clock: real read time-outs
    CabinetIOLink link;
    ASSERT_TRUE(link.Open());
    DesktopCabinet* desk = DesktopCabinet::Instance();
    for (int i = 0; i < 50 && link.io->GetStatus() != 1; ++i) frame(link);
    ASSERT_EQ(link.io->GetStatus(), 1);
    desk->Jvs()->setLag(150);  // six 20 ms reads would give up after 120 ms
    for (int i = 0; i < 8; ++i) {
        frame(link);
        EXPECT_EQ(link.io->GetStatus(), 1) << "frame " << i << ": " << JvsLastError();
    }
    desk->Registers().addCoins(0, 0, 1);
    frame(link);
    frame(link);
    EXPECT_EQ(link.io->GetCoinCounter(0, 0), 1);
    desk->Jvs()->setLag(0);

    desk->Jvs()->injectFault(jvssim::Fault::Silence, 6, 0);
    frame(link);
    EXPECT_EQ(JvsBusTest::waitState([](int s) { return s < 0; }), JVS_STATE_ERROR);
    EXPECT_NE(JvsLastError().find("no good reply"), std::string::npos) << JvsLastError();
    link.Poll();
    EXPECT_EQ(link.io->GetStatus(), -1);
    // Back a second later, by itself.
    EXPECT_EQ(JvsBusTest::waitState([](int s) { return s == JVS_STATE_DONE; }), JVS_STATE_DONE);
    for (int i = 0; i < 5 && link.io->GetStatus() != 1; ++i) frame(link);
    EXPECT_EQ(link.io->GetStatus(), 1);
}

TEST_F(DesktopCabinetTest, ProgramLinkEndsCleanlyAtExit) {
    pid_t pid = fork();
    if (pid == 0) {
        static FastClock exitClock;  // outlives the static link record
        JvsSetClock(&exitClock);
        CabinetIOLink& link = GetCabinetIOLink();
        if (!link.Open()) _exit(2);
        for (int i = 0; i < 20; ++i) frame(link);
        exit(link.io->GetStatus() == 1 ? 0 : 3);  // static destructors close everything
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
