// A card read through the operator menu's glue, on the reader simulator.
#include "kesh/input/cabinet.h"

#include "arcade/io/orb_io.h"
#include "arcade/io/rfid_reader.h"
#include "platform/zelbaio/register_file.h"
#include "platform/zelbaio/zelbaio.h"
#include "tests/arcade/io/jvs_fixture.h"

#include <cstring>

namespace {

struct Listener : RFIDCallback {
  int starts = 0, results = 0;
  uint8_t id[16] = {};
  void OnReadStart(CabinetIOLink*) override { ++starts; }
  void OnReadResult(CabinetIOLink*, const uint8_t*, const uint8_t i[16]) override {
    ++results;
    std::memcpy(id, i, 16);
  }
};

class CardGlueTest : public JvsBusTest {
protected:
  void SetUp() override {
    setenv("STRIVALON_CABINET", "off", 1);
    zelbaio::InstallRegisterFile(&regs);
    regs.setBoardStatus(0, true);
    startSim({jvssim::NodeKind::Reader});
    ASSERT_TRUE(OpenCabinetIO());
    ASSERT_EQ(waitSettled(), JVS_STATE_DONE);
  }
  void TearDown() override {
    CloseCabinetIO();
    zelbaio::InstallRegisterFile(nullptr);
    JvsBusTest::TearDown();
  }
  // A frame's time passes too (the fake clock moves only by sleeps).
  void frame() {
    waitSettled();
    clock.sleepMs(16);
    PollCabinetIO();
  }
  // Reads with the listener set until the result arrives; the serial result.
  int read(Listener& l, uint32_t timeoutMs) {
    CabinetIOLink& link = GetCabinetIOLink();
    link.SetRFIDCallback(&l);
    frame();
    frame();
    EXPECT_TRUE(link.StartRFIDRead(timeoutMs));
    for (int i = 0; i < 400 && l.results == 0; ++i) frame();
    link.RemoveRFIDCallback(&l);
    return link.serialResult;
  }
  zelbaio::RegisterFile regs;
};

TEST_F(CardGlueTest, ResultsReachTheListener) {
  uint8_t card[24];
  for (int i = 0; i < 24; ++i) card[i] = uint8_t(3 * i + 1);
  sim->presentCard(0, card);
  Listener ok;
  EXPECT_EQ(read(ok, 10000), CARD_READ_OK);
  EXPECT_EQ(ok.starts, 1);
  EXPECT_EQ(ok.results, 1);
  EXPECT_EQ(std::memcmp(ok.id, card + 8, 16), 0);

  // without a card the reader waits until the time-out
  sim->removeCard(0);
  Listener none;
  EXPECT_EQ(read(none, 20), CARD_READ_TIMEOUT);
  EXPECT_EQ(none.results, 1);

  sim->setReaderError(0, true);
  Listener broken;
  EXPECT_EQ(read(broken, 10000), CARD_READ_ERROR);
  EXPECT_EQ(broken.results, 1);
  sim->setReaderError(0, false);
}

}  // namespace
