// Logical inputs over the cabinet switches of an in-process register file.
#include "kesh/input/cabinet.h"
#include "kesh/input/input.h"

#include "arcade/io/orb_io.h"
#include "platform/zelbaio/register_file.h"
#include "platform/zelbaio/zelbaio.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

namespace {

// The top byte of a word is a cabinet switch, the next a pad input, then mouse and key. In the pad
// byte the two upper bits are the pad number: 0xE2 >> 6 is 3 and 0x42 >> 6 is 1. A key wins over a
// cabinet switch, so 0x2B000041 decodes as key 0x41 with the cabinet field left at 0.
TEST(KdxInputBinding, WordsDecode) {
  struct Case {
    uint32_t word;
    int kind, pad, padCode, threshold;
    uint8_t key, mouse, cabinet;
  } cases[] = {
      {0x2B000000, KdxIBindCabinet, 0, 0, 0, 0, 0, 43}, {0x00000041, KdxIBindKey, 0, 0, 0, 0x41, 0, 0},
      {0x00000100, KdxIBindMouse, 0, 0, 0, 0, 1, 0},    {0x00420000, KdxIBindPad, 1, 49, 0, 0, 0, 0},
      {0x00210000, KdxIBindPad, 0, 1, -100, 0, 0, 0},   {0x00240000, KdxIBindPad, 0, 0, 100, 0, 0, 0},
      {0x00E20000, KdxIBindPad, 3, 1, 100, 0, 0, 0},    {0x02000000, KdxIBindCabinet, 0, 0, 0, 0, 0, 2},
      {0x2B000041, KdxIBindKey, 0, 0, 0, 0x41, 0, 0},   {0, KdxIBindNone, 0, 0, 0, 0, 0, 0},
      {0x00250000, KdxIBindNone, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    KdxICustomBind b = KdxIDecodeBinding(c.word);
    EXPECT_EQ(b.kind, c.kind);
    // For a word that binds nothing only the kind is checked; the other fields are not part of the
    // promise.
    if (b.kind == KdxIBindNone) continue;
    EXPECT_EQ(b.pad, c.pad);
    EXPECT_EQ(b.padCode, c.padCode);
    EXPECT_EQ(b.threshold, c.threshold);
    EXPECT_EQ(b.key, c.key);
    EXPECT_EQ(b.mouse, c.mouse);
    EXPECT_EQ(b.cabinet, c.cabinet);
  }
  KdxInput in;
  // The same word is accepted once per id. A different word for that id, or the same word under
  // another id, is a new binding, so id 3 ends up with two.
  EXPECT_TRUE(in.AddCustomInput(3, 0x2C000000));
  EXPECT_FALSE(in.AddCustomInput(3, 0x2C000000));
  EXPECT_TRUE(in.AddCustomInput(3, 0x2D000000));
  EXPECT_TRUE(in.AddCustomInput(4, 0x2C000000));
  EXPECT_EQ(in.FindCustomInfo(3)->binds.size(), 2u);
  EXPECT_EQ(in.FindCustomInfo(5), nullptr);
}

// Fixture that connects the process-wide cabinet link to a register file held in memory, so tests
// can set switches by writing words.
class CabinetInputTest : public ::testing::Test {
protected:
  void SetUp() override {
    unsetenv("STRIVALON_ZELBAIO");
    setenv("STRIVALON_CABINET", "off", 1);
    // The register file and the board status must be in place before the I/O object is created and
    // opened.
    zelbaio::InstallRegisterFile(&regs);
    regs.setBoardStatus(0, true);
    CabinetIOLink& link = GetCabinetIOLink();
    // The link is global and outlives a test, so an object left there by earlier code is released
    // before it is replaced.
    if (link.io) link.io->Release();
    link.io = CreateOrbIO("COM2", ORBIO_FLAG_NO_BUS);
    ASSERT_NE(link.io, nullptr);
  }
  void TearDown() override {
    CabinetIOLink& link = GetCabinetIOLink();
    if (link.io) link.io->Release();
    // Clearing the pointer keeps the next SetUp from releasing the same object again. The register
    // file is uninstalled after that, because it is a member and dies with the fixture.
    link.io = nullptr;
    zelbaio::InstallRegisterFile(nullptr);
  }
  // The framework's bindings of ids 0 to 23.
  void bindAll(KdxInput& in) {
    const std::vector<std::pair<int, uint32_t>> table = {
        {0, 0x2B000000}, {1, 0x2A000000}, {2, 0x2D000000},  {3, 0x2C000000},  {4, 0x29000000},  {5, 0x28000000},
        {6, 0x27000000}, {7, 0x26000000}, {8, 0x25000000},  {10, 0x2F000000}, {11, 0x4B000000}, {12, 0x4A000000},
        {13, 0x4D000000}, {14, 0x4C000000}, {15, 0x49000000}, {16, 0x48000000}, {17, 0x47000000}, {18, 0x46000000},
        {19, 0x45000000}, {21, 0x4F000000}, {22, 0x2E000000}, {23, 0x02000000}};
    // The ids 9 and 20 have no binding, so FindCustomInfo should not be relied on for them. The
    // top byte is the switch number, for example 0x2B = 43 for id 0.
    for (auto& t : table) ASSERT_TRUE(in.AddCustomInput(t.first, t.second));
  }
  zelbaio::RegisterFile regs;
};

TEST_F(CabinetInputTest, HeldSwitchPressesOnceAndRepeats) {
  IOrbIO* io = GetCabinetIOLink().io;
  ASSERT_EQ(io->Open(), 0);
  KdxInput in;
  ASSERT_TRUE(in.Create(nullptr));
  EXPECT_EQ(in.GetPadCount(), -1);  // no pad attached
  DIJOYSTATE js;
  EXPECT_FALSE(in.GetPadState(js, 0));
  bindAll(in);
  in.Update();  // polls the board: ready from the second status on
  in.Update();
  // player 1 start (word 0 bit 15) and player 2 left (word 1 bit 11)
  regs.setInputWord(0, 0, OrbIOInputBit(1, 7) | OrbIOInputBit(3, 3));
  in.Update();  // the switch words of this poll show on the next frame
  // Collects the frames in which the held switch reports a press or a repeat, so the timing is
  // checked as a whole after the loop.
  std::vector<int> pressed, repeat;
  for (int frame = 1; frame <= 20; ++frame) {
    in.Update();
    KdxICustomInfoType* start = in.FindCustomInfo(10);
    ASSERT_TRUE(start->held) << frame;
    if (start->pressed) pressed.push_back(frame);
    if (start->repeat) repeat.push_back(frame);
    EXPECT_TRUE(in.FindCustomInfo(11)->held);
    EXPECT_FALSE(in.FindCustomInfo(0)->held);
    EXPECT_FALSE(in.FindCustomInfo(21)->held);
  }
  EXPECT_EQ(pressed, std::vector<int>{1});
  // The press itself counts as the first repeat. The next comes 12 frames later and then one
  // follows every 4 frames; the one after 17 would be 21, just past the loop.
  EXPECT_EQ(repeat, (std::vector<int>{1, 13, 17}));

  regs.setInputWord(0, 0, OrbIOInputBit(0, 7) | OrbIOInputBit(1, 6));  // test and service
  // One Update polls the new word and the next one shows it. The word was replaced as a whole, so
  // the start switch is released at the same time and its counter goes back to 0.
  in.Update();
  in.Update();
  EXPECT_FALSE(in.FindCustomInfo(10)->held);
  EXPECT_EQ(in.FindCustomInfo(10)->counter, 0);
  EXPECT_TRUE(in.FindCustomInfo(23)->held);
  EXPECT_TRUE(in.FindCustomInfo(22)->held);
  // Switch numbers split into groups of 32: 46 is group 1, bit 14.
  EXPECT_EQ(KeshTestCabinetSwitch(46), TestPlayerSwitch(46 / 32, 46 % 32));
  EXPECT_TRUE(TestSwitchBit14(0));
  // The switches are still on in the register file. ClearAll wipes only the logical state, both
  // held and latch, until another Update reads them again.
  in.ClearAll();
  EXPECT_FALSE(in.FindCustomInfo(23)->held);
  EXPECT_FALSE(in.FindCustomInfo(23)->latch);
}

TEST_F(CabinetInputTest, BoardNotReadyYieldsNothing) {
  // Takes back the ready status given by SetUp, and does so before Open looks at the board.
  regs.setBoardStatus(0, false);
  IOrbIO* io = GetCabinetIOLink().io;
  io->Open();  // no board: the status never becomes ready
  // The switches are really on, so the checks below show that input is held back while the board
  // is not ready, not merely that nobody pressed anything.
  regs.setInputWord(0, 0, OrbIOInputBit(0, 7) | OrbIOInputBit(1, 7));
  KdxInput in;
  ASSERT_TRUE(in.Create(nullptr));
  bindAll(in);
  for (int frame = 0; frame < 5; ++frame) {
    in.Update();
    EXPECT_FALSE(in.FindCustomInfo(23)->held);
    EXPECT_FALSE(in.FindCustomInfo(10)->held);
    EXPECT_EQ(in.FindCustomInfo(10)->counter, 0);
  }
  EXPECT_FALSE(TestTestSwitch());
  EXPECT_NE(io->GetStatus(), 1);
}

}  // namespace
