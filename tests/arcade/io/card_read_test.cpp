// The cabinet I/O object with the bus: status, control node, card reads.
#include <cstring>

#include "arcade/io/cabinet_io_link.h"
#include "arcade/io/orb_io.h"
#include "jvs_fixture.h"
#include "platform/zelbaio/register_file.h"
#include "platform/zelbaio/zelbaio.h"

using jvssim::hex;
using jvssim::NodeKind;

namespace {

// Made-up card data: bytes 8-23 are the ID block, 8-15 the serial.
void makeCard(uint8_t block[24]) {
    for (int i = 0; i < 24; ++i) block[i] = uint8_t(0x11 * (i % 7) + i);
}

struct Listener : RFIDCallback {
    int starts = 0, results = 0;
    uint8_t serial[16] = {}, id[16] = {};
    void OnReadStart(CabinetIOLink*) override { ++starts; }
    void OnReadResult(CabinetIOLink*, const uint8_t s[16], const uint8_t i[16]) override {
        ++results;
        std::memcpy(serial, s, 16);
        std::memcpy(id, i, 16);
    }
};

class CabinetBusTest : public JvsBusTest {
protected:
    zelbaio::RegisterFile regs;
    CabinetIOLink* link = nullptr;
    IOrbIO* io = nullptr;

    void SetUp() override {
        setenv("STRIVALON_CABINET", "off", 1);
        zelbaio::InstallRegisterFile(&regs);
        regs.setBoardStatus(0, true);
    }
    void TearDown() override {
        delete link;  // closes and releases the object
        link = nullptr;
        zelbaio::InstallRegisterFile(nullptr);
        JvsBusTest::TearDown();
    }
    void openWith(std::vector<NodeKind> chain) {
        startSim(chain);
        link = new CabinetIOLink;
        io = link->io;
        ASSERT_EQ(io->Open(), 0);
        ASSERT_EQ(waitSettled(), JVS_STATE_DONE);
    }
    // One frame: the previous one answered, a frame's time (the fake clock
    // moves only by sleeps), then the link's poll.
    void frame() {
        waitSettled();
        clock.sleepMs(16);
        link->Poll();
    }
};

TEST_F(CabinetBusTest, StatusAndControlNode) {
    openWith({NodeKind::Reader});
    sim->setBoardStatus(0x5A);
    EXPECT_EQ(io->GetStatus(), 0);  // not polled
    io->Update();
    EXPECT_EQ(io->GetStatus(), 0);  // first status
    EXPECT_EQ(io->GetStatus(), 1);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(io->GetBoardStatus(), 0x5A);
    // Each frame: the control requests to node 0, the reader's to its node.
    waitSettled();
    sim->clearLog();
    frame();
    waitSettled();
    std::vector<jvssim::LogEntry> p = packets();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(hex(p[0].data), "01 02");
    EXPECT_EQ(p[1].address, 1);
    EXPECT_EQ(hex(p[1].data), "26 01 61 32 01 80");
    waitSettled();
    sim->clearLog();
    EXPECT_EQ(io->SetTimeout(1500), 1);
    p.clear();
    for (const auto& e : packets())
        if (e.address == 0) p.push_back(e);  // the reader's list goes along
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(hex(p[0].data), "05 05 DC");
    EXPECT_EQ(hex(p[1].data), "04");
    // Bus mode: closing stops the bus and answers 0.
    EXPECT_EQ(io->Close(), 0);
    EXPECT_EQ(JvsGetState(), JVS_STATE_STOPPED);
    EXPECT_NE(static_cast<OrbIO*>(io)->cardReader(), nullptr);  // kept until the next opening
}

TEST_F(CabinetBusTest, CardReadEndsOnFifthPoll) {
    openWith({NodeKind::Plain, NodeKind::Reader});
    uint8_t card[24];
    makeCard(card);
    sim->presentCard(0, card);
    Listener l;
    link->SetRFIDCallback(&l);
    Listener other;
    link->SetRFIDCallback(&other);  // only one listener at a time
    EXPECT_EQ(link->listener, &l);
    frame();
    frame();  // flags already report the card
    ASSERT_TRUE(link->StartRFIDRead(5000));
    EXPECT_FALSE(link->StartRFIDRead(5000));  // busy
    EXPECT_EQ(l.starts, 1);
    EXPECT_EQ(link->serialResult, CARD_READ_PENDING);
    for (int poll = 1; poll <= 4; ++poll) {
        frame();
        EXPECT_TRUE(io->IsCardReaderBusy(0)) << "poll " << poll;
        EXPECT_EQ(sim->readerOutput(0), 0x80);
    }
    frame();
    EXPECT_FALSE(io->IsCardReaderBusy(0));
    EXPECT_EQ(link->serialResult, CARD_READ_OK);
    EXPECT_EQ(link->idResult, CARD_READ_OK);
    EXPECT_EQ(l.results, 1);
    EXPECT_TRUE(std::memcmp(l.id, card + 8, 16) == 0);
    EXPECT_TRUE(std::memcmp(l.serial, card + 8, 8) == 0);  // the ID block's first 8 bytes
    int32_t count;
    std::memcpy(&count, l.serial + 8, 4);
    EXPECT_EQ(count, 1);
    // The simulator's log never shows the card data.
    std::string text = sim->formatLog();
    EXPECT_EQ(text.find(hex(std::vector<uint8_t>(card + 8, card + 12))), std::string::npos);
    EXPECT_NE(text.find("card data masked"), std::string::npos);
    // An ID read for the serial just read ends at once with the block.
    uint8_t id[16];
    ASSERT_EQ(io->StartCardIdRead(0, card + 8, 1000), 0);
    frame();
    EXPECT_EQ(io->GetCardReaderResult(0), RFID_RESULT_OK);
    ASSERT_EQ(io->GetCardId(0, id), 0);
    EXPECT_TRUE(std::memcmp(id, card + 8, 16) == 0);
    // One that was not read before ends at once with result 3.
    uint8_t other8[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_EQ(io->StartCardIdRead(0, other8, 1000), 0);
    frame();
    EXPECT_FALSE(io->IsCardReaderBusy(0));
    EXPECT_EQ(io->GetCardReaderResult(0), RFID_RESULT_TIMEOUT);
    link->RemoveRFIDCallback(&other);
    EXPECT_EQ(link->listener, &l);
    link->RemoveRFIDCallback(&l);
    EXPECT_EQ(link->listener, nullptr);
}

TEST_F(CabinetBusTest, ReadOutcomes) {
    openWith({NodeKind::Reader});
    struct Case {
        const char* what;
        int serialResult;
    } cases[] = {{"error", CARD_READ_ERROR}, {"timeout", CARD_READ_TIMEOUT},
                 {"cancel", CARD_READ_PENDING}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool error = std::strcmp(c.what, "error") == 0;
        sim->setReaderError(0, error);
        frame();
        frame();
        ASSERT_TRUE(link->StartRFIDRead(std::strcmp(c.what, "timeout") == 0 ? 20 : 60000));
        if (std::strcmp(c.what, "cancel") == 0) {
            frame();
            EXPECT_EQ(io->CancelCardRead(0), 0);
            EXPECT_EQ(io->CancelCardRead(0), 4);
            EXPECT_EQ(io->GetCardReaderResult(0), RFID_RESULT_CANCELLED);
            uint8_t serial[16];
            ASSERT_EQ(io->GetCardSerial(0, serial), 0);
            int32_t count;
            std::memcpy(&count, serial + 8, 4);
            EXPECT_EQ(count, 1);
        }
        for (int i = 0; i < 200 && io->IsCardReaderBusy(0); ++i) frame();
        frame();
        EXPECT_EQ(link->serialResult, c.serialResult);
        EXPECT_FALSE(link->serialPending);
    }
    sim->setReaderError(0, false);
}

// The node says a card is there but refuses the data request: the card of an
// earlier read must not come back as this read's result.
TEST_F(CabinetBusTest, RefusedCardDataNeverReturnsThePreviousCard) {
    openWith({NodeKind::Reader});
    uint8_t first[24];
    makeCard(first);
    sim->presentCard(0, first);
    frame();
    frame();
    ASSERT_TRUE(link->StartRFIDRead(60000));
    for (int i = 0; i < 200 && io->IsCardReaderBusy(0); ++i) frame();
    ASSERT_EQ(link->serialResult, CARD_READ_OK);
    uint8_t second[24];
    for (int i = 0; i < 24; ++i) second[i] = uint8_t(0xA0 + i);
    sim->presentCard(0, second);
    sim->setRefuseData(0, true);
    frame();
    frame();
    ASSERT_TRUE(link->StartRFIDRead(20));
    for (int i = 0; i < 200 && io->IsCardReaderBusy(0); ++i) frame();
    frame();
    EXPECT_EQ(link->serialResult, CARD_READ_TIMEOUT);
    // Answered again: the new card is read.
    sim->setRefuseData(0, false);
    frame();
    frame();
    ASSERT_TRUE(link->StartRFIDRead(60000));
    for (int i = 0; i < 200 && io->IsCardReaderBusy(0); ++i) frame();
    EXPECT_EQ(link->serialResult, CARD_READ_OK);
    uint8_t serial[16];
    ASSERT_EQ(io->GetCardSerial(0, serial), 0);
    EXPECT_EQ(std::memcmp(serial, second + 8, 8), 0);
}

// A line that babbles: the frame fails within its read limits and the status
// turns to error instead of staying ready.
TEST_F(CabinetBusTest, BabblingBusShowsAsError) {
    openWith({NodeKind::Reader});
    io->Update();
    io->GetStatus();
    ASSERT_EQ(io->GetStatus(), 1);
    frame();
    waitSettled();
    sim->injectFault(jvssim::Fault::Babble, 1);
    frame();
    EXPECT_EQ(waitState([](int s) { return s < 0; }), JVS_STATE_ERROR);
    frame();
    EXPECT_EQ(io->GetStatus(), -1);
    sim->clearFaults();
}

TEST_F(CabinetBusTest, BusFailureShowsAsNotConnected) {
    openWith({NodeKind::Reader});
    io->Update();
    io->GetStatus();
    ASSERT_EQ(io->GetStatus(), 1);
    frame();
    ASSERT_TRUE(link->StartRFIDRead(60000));
    frame();
    waitSettled();
    sim->forceSense(0);
    frame();  // the next frame finds the sense line down
    EXPECT_EQ(waitState([](int s) { return s < 0; }), JVS_STATE_ERROR);
    frame();
    EXPECT_EQ(io->GetStatus(), -1);
    EXPECT_EQ(io->GetCardReaderResult(0), RFID_RESULT_NOT_CONNECTED);
    EXPECT_EQ(link->serialResult, CARD_READ_NOT_CONNECTED);
    // A new read on a failed bus ends at once.
    ASSERT_TRUE(link->StartRFIDRead(1000));
    frame();
    EXPECT_EQ(link->serialResult, CARD_READ_NOT_CONNECTED);
}

}  // namespace
