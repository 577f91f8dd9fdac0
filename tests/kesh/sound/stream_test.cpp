// The stream player on OpenAL Soft's null output (which plays in real time).
#include "kesh/sound/stream.h"

#include "wavedata.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

int window;

class StreamTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { setenv("ALSOFT_DRIVERS", "null", 1); }
  void SetUp() override {
    char tmpl[] = "/tmp/kesh_stream_XXXXXX";
    dir = std::string(mkdtemp(tmpl)) + "/";
    ASSERT_TRUE(ss.Create(&window));
    ss.SetClock([this] { return clock; });
  }
  void TearDown() override {
    ss.Release();
    std::system(("rm -rf " + dir).c_str());
  }
  // Runs Update on the fake clock until `done` or about `seconds` of real time.
  template <class F>
  bool waitFor(F done, double seconds) {
    for (int i = 0; i < int(seconds * 200) && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      clock += 5;
      ss.Update();
    }
    return done();
  }
  std::string dir;
  uint32_t clock = 1000;
  KdxSoundStream ss;
};

TEST_F(StreamTest, LoopStartAndRestartAtTheDataStart) {
  // a bank-like file: 100 bytes of something else, then 0.6 s of 44.1 kHz stereo 16-bit
  Bytes file(100, 7);
  Bytes wave = toneWave(0.6);
  file.insert(file.end(), wave.begin(), wave.end());
  writeFile(dir + "bank.kbn", file);
  ASSERT_TRUE(ss.LoadFile("BGM", dir.c_str(), "bank.kbn", 0, 22050, 100, 0, 2));
  EXPECT_FALSE(ss.LoadFile("BGM", dir.c_str(), "bank.kbn", 0, 0, 100, 0, 2));
  EXPECT_FALSE(ss.LoadFile("X", dir.c_str(), "bank.kbn", 0, 0, 0, 0, 2));  // not WAVE at offset 0
  KdxsWaveStream* s = ss.Find("BGM");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(ss.Play("BGM", true, true, true, 0));
  EXPECT_EQ(s->rewinds(), 1);
  EXPECT_EQ(s->lastRewind(), 0u);  // the first rewind after Play: the data's start
  EXPECT_FALSE(ss.Play("BGM", true, true, true, 0));  // already playing
  ASSERT_TRUE(waitFor([&] { return s->rewinds() >= 3; }, 10)) << s->rewinds() << " state " << s->state << " streaming " << s->streaming;
  EXPECT_EQ(s->lastRewind(), 88200u);
  EXPECT_EQ(s->state, KdxsBufferStreamBase::Playing);

  // a fade of 640 ms is at cos((1 - cos 45°) x 90°) half way
  ss.FadeOutAll(640);
  clock += 320;
  ss.Update();
  EXPECT_NEAR(s->playLevel(), 0.896f, 0.002f);
  EXPECT_EQ(s->state, KdxsBufferStreamBase::Fading);
  clock += 320;
  ss.Update();
  EXPECT_EQ(s->playLevel(), 0.0f);
  ASSERT_TRUE(waitFor([&] { return s->state == KdxsBufferStreamBase::Stopped; }, 5));
  EXPECT_FALSE(s->streaming);
  EXPECT_EQ(s->buffer(), nullptr);

  // Play during a fade-out waits for the thread and starts again
  ASSERT_TRUE(ss.Play("BGM", true, true, true, 0));
  ss.FadeOutAll(1000);
  ASSERT_TRUE(ss.Play("BGM", true, true, true, 0));
  EXPECT_EQ(s->state, KdxsBufferStreamBase::Playing);
  EXPECT_EQ(s->playLevel(), 1.0f);
}

TEST_F(StreamTest, OnceThroughPlaysItsTailThenStops) {
  writeFile(dir + "short.wav", toneWave(0.3, 2, 44100));
  ASSERT_TRUE(ss.LoadFile("S", dir.c_str(), "short.wav", 1, 0, 0, 0, 2));
  KdxsWaveStream* s = ss.Find("S");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(ss.Play("S", true, false, true, 0));
  ASSERT_TRUE(waitFor([&] { return s->state != KdxsBufferStreamBase::Playing; }, 10));
  double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(played, 0.25);  // the tail was not cut (the thread waits for the cursor)
  ASSERT_TRUE(waitFor([&] { return s->state == KdxsBufferStreamBase::Stopped; }, 5));
  EXPECT_EQ(s->rewinds(), 1);

  // loop start other than 0 stops the same way
  writeFile(dir + "short2.wav", toneWave(0.2, 2, 44100));
  ASSERT_TRUE(ss.LoadFile("T", dir.c_str(), "short2.wav", 1, 4410, 0, 0, 2));
  ASSERT_TRUE(ss.Play("T", true, false, true, 0));
  EXPECT_TRUE(waitFor([&] { return ss.Find("T")->state == KdxsBufferStreamBase::Stopped; }, 10));
}

TEST_F(StreamTest, ReleaseWaitsForEveryStream) {
  writeFile(dir + "a.wav", toneWave(2.0));
  writeFile(dir + "b.wav", toneWave(2.0, 1, 22050));
  ASSERT_TRUE(ss.LoadFile("A", dir.c_str(), "a.wav", 0, 0, 0, 0, 2));
  ASSERT_TRUE(ss.LoadFile("B", dir.c_str(), "b.wav", 1, 0, 0, 0, 3));
  ASSERT_TRUE(ss.Play("A", true, true, true, 0));
  ASSERT_TRUE(ss.Play("B", true, true, true, 0));
  ss.SetSecondGroupVolume(0.5f);
  EXPECT_EQ(ss.Find("B")->lastMb(), -903);
  EXPECT_EQ(ss.Find("A")->lastMb(), 0);
  ss.Release();
  EXPECT_FALSE(ss.IsOpen());
  EXPECT_EQ(ss.Find("A"), nullptr);
  EXPECT_FALSE(ss.LoadFile("A", dir.c_str(), "a.wav", 0, 0, 0, 0, 2));
}

}  // namespace
