// The memory sound player on OpenAL Soft's null output.
#include "kesh/sound/memory.h"

#include "wavedata.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

namespace {

int window;  // stands in for the program's window

class MemoryTest : public ::testing::Test {
protected:
  // OpenAL Soft reads this variable when it starts up, so it is set once before the first test
  // creates a player.
  static void SetUpTestSuite() { setenv("ALSOFT_DRIVERS", "null", 1); }
  void SetUp() override { ASSERT_TRUE(sm.Create(&window)); }
  KdxSoundMemory sm;
};

TEST_F(MemoryTest, CreateAndListener) {
  KdxSoundMemory none;
  // Without a window Create fails and starts no thread, and Play must then refuse instead of
  // touching missing buffers.
  EXPECT_FALSE(none.Create(nullptr));
  EXPECT_FALSE(none.IsCommitThreadRunning());
  EXPECT_FALSE(none.Play("x", true, false, 1.0f));

  ASSERT_TRUE(sm.IsCommitThreadRunning());
  dsound::Listener* l = sm.GetListener();
  ASSERT_NE(l, nullptr);
  sm.Update();
  // The settings are applied by the commit thread, so the test polls for about a second instead of
  // expecting the value right after Update.
  for (int i = 0; i < 1000 && l->position().z != -500; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(l->position().z, -500);
  EXPECT_EQ(l->front().z, 1);

  // settings wait for the next Update, then take effect together
  ASSERT_TRUE(sm.SetRolloffFactor(12));
  ASSERT_TRUE(sm.SetListenerPosition(1, 2, 3));
  // Gives the commit thread time to act. The factor must still be 1, because no Update has
  // released the new settings yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(l->rolloff(), 1);
  sm.Update();
  for (int i = 0; i < 1000 && l->rolloff() != 10; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The factor is limited to the range 0 to 10: 12 arrives as 10, and -1 further down as 0.
  EXPECT_EQ(l->rolloff(), 10);
  EXPECT_EQ(l->position().y, 2);
  ASSERT_TRUE(sm.SetRolloffFactor(-1));
  sm.Update();
  for (int i = 0; i < 1000 && l->rolloff() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(l->rolloff(), 0);

  sm.Release();
  EXPECT_FALSE(sm.IsCommitThreadRunning());
  EXPECT_TRUE(sm.SetRolloffFactor(3));  // no listener: nothing to do
}

TEST_F(MemoryTest, FourBuffersAndTheQuickFade) {
  // Five seconds of sound keep a buffer from reaching its end during the test, so a stopped buffer
  // can only have been stopped by the fade or by StopAll.
  const Bytes wave = toneWave(5.0);
  ASSERT_TRUE(sm.LoadFromMemory("SE", wave.data(), wave.size(), 2));
  EXPECT_FALSE(sm.LoadFromMemory("SE", wave.data(), wave.size(), 2));
  KdxSMParentParamType* s = sm.Find("SE");
  ASSERT_NE(s, nullptr);
  std::vector<int> used;
  // Each Play moves on to the next of the four buffers, and the one it supersedes starts to fade
  // with the following Update.
  for (int frame = 0; frame < 4; ++frame) {
    ASSERT_TRUE(sm.Play("SE", true, false, 1.0f));
    used.push_back(s->current);
    sm.Update();
  }
  EXPECT_EQ(used, (std::vector<int>{0, 1, 2, 3}));
  // buffer 0 was superseded three Updates ago: three more lower it, the seventh stops it
  EXPECT_NEAR(s->buffers[0]->volume(), 0.4f, 1e-6);
  // Buffer 0 has dropped from 1 to 0.4 over three Updates. After three more its volume is 0 but it
  // is still playing; stopping takes a step of its own.
  sm.Update();
  sm.Update();
  sm.Update();
  EXPECT_EQ(s->buffers[0]->volume(), 0.0f);
  EXPECT_TRUE(s->buffers[0]->Status() & dsound::StatusPlaying);
  sm.Update();
  EXPECT_FALSE(s->buffers[0]->Status() & dsound::StatusPlaying);
  EXPECT_TRUE(s->buffers[3]->Status() & dsound::StatusPlaying);
  EXPECT_EQ(s->buffers[3]->volume(), 1.0f);
  // Buffer 2 was superseded last and has had five Updates so far, so these four carry it past its
  // seventh.
  for (int i = 0; i < 4; ++i) sm.Update();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s->buffers[i]->volume(), 1.0f) << i;  // back to 1 once all are still

  sm.SetVolume(0.5f);
  EXPECT_EQ(s->buffers[3]->lastMb(), -903);
  sm.StopAll();
  EXPECT_FALSE(s->buffers[3]->Status() & dsound::StatusPlaying);
}

TEST_F(MemoryTest, PitchAgainstTheDataRate) {
  const Bytes wave = toneWave(0.5, 1, 22050);
  ASSERT_TRUE(sm.LoadFromMemory("P", wave.data(), wave.size(), 2));
  KdxsWaveMemory& b = *sm.Find("P")->buffers[0];
  ASSERT_TRUE(sm.Play("P", true, false, 1.0f));
  // At pitch 1 no frequency is set at all, which shows as 0.
  EXPECT_EQ(b.lastFrequency(), 0u);
  sm.StopAll();
  ASSERT_TRUE(sm.Play("P", true, false, 2.0f));
  // The pitch multiplies the rate of the data, 22050 * 2 = 44100. A pitch of 100 would ask for
  // 2205000 and is held at the maximum rate. All checks read buffer 0, so they rely on Play
  // returning to it after StopAll.
  EXPECT_EQ(b.lastFrequency(), 44100u);
  sm.StopAll();
  ASSERT_TRUE(sm.Play("P", true, false, 100.0f));
  EXPECT_EQ(b.lastFrequency(), KdxsSettings().maxRate);
}

TEST_F(MemoryTest, RefusedData) {
  Bytes ogg = toneWave(0.1);
  // Only the leading tag changes, so the refusal is due to the container type and not to the sound
  // data behind it.
  std::memcpy(ogg.data(), "OggS", 4);
  // Both chunks are valid but in the wrong order. The format has to come before the data it
  // describes.
  Bytes late = riff({{"data", sine(100, 2, 44100, 440, 0.5)}, {"fmt ", fmtChunk(2, 44100, 16)}});
  EXPECT_FALSE(sm.LoadFromMemory("a", ogg.data(), ogg.size(), 2));
  EXPECT_FALSE(sm.LoadFromMemory("a", late.data(), late.size(), 2));
  EXPECT_FALSE(sm.LoadFromMemory(nullptr, late.data(), late.size(), 2));
  EXPECT_FALSE(sm.LoadFromFile("a", "/nonexistent/", "x.wav", 2));
  // None of the refused loads may leave an entry behind, so Play finds nothing under that name.
  EXPECT_EQ(sm.Find("a"), nullptr);
  EXPECT_FALSE(sm.Play("a", true, false, 1.0f));
}

}  // namespace
