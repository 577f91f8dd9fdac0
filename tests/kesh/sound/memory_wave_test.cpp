// What the memory player puts out, recorded through OpenAL Soft's file output.
#include "kesh/sound/memory.h"

#include "tests/platform/audio/wavprobe.h"
#include "wavedata.h"

#include <algorithm>

namespace {

int window;

// Median RMS of 20 ms windows in [t0, t1).
double medianRms(const wavprobe::Recording& r, double t0, double t1) {
  std::vector<double> w;
  for (double t = t0; t + 0.02 <= t1; t += 0.02) w.push_back(r.rms(t, t + 0.02));
  if (w.empty()) return 0;
  std::nth_element(w.begin(), w.begin() + w.size() / 2, w.end());
  return w[w.size() / 2];
}

TEST(MemoryWave, HalfTheVolumeIsMinus903AndAboutAThirdOfTheAmplitude) {
  const std::string dir = wavprobe::removedOnSuccess(wavprobe::makeTempDir("kesh-memory"));
  const std::string wav = wavprobe::useWaveOutput(dir);
  {
    KdxSoundMemory sm;
    ASSERT_TRUE(sm.Create(&window));
    const Bytes tone = toneWave(4.0, 1, wavprobe::kRate, 0.5);
    ASSERT_TRUE(sm.LoadFromMemory("SE_TEST01", tone.data(), tone.size(), 2));
    // Waits on the mixer's clock: the recording's own.
    const wavprobe::MixerClock clock;
    ASSERT_TRUE(clock.valid());
    ASSERT_TRUE(sm.Play("SE_TEST01", true, false, 1.0f));
    clock.sleep(800);
    sm.SetVolume(0.5f);
    EXPECT_EQ(sm.Find("SE_TEST01")->buffers[0]->lastMb(), -903);
    clock.sleep(1200);
    sm.StopAll();
  }
  wavprobe::Recording r;
  ASSERT_TRUE(r.load(wav));
  ASSERT_GT(r.seconds(), 1.8);
  const double full = medianRms(r, 0.1, 0.6), half = medianRms(r, 1.3, 1.8);
  EXPECT_NEAR(full, 0.5 / std::sqrt(2.0), 0.03);
  EXPECT_NEAR(half / full, 0.354, 0.02);
}

}  // namespace
