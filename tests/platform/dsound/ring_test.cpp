// Ring buffers on OpenAL Soft's wave output (which plays in real time).
#include "platform/dsound/dsound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "tests/platform/audio/wavprobe.h"

using namespace wavprobe;

namespace {

const std::string kDir = removedOnSuccess(makeTempDir("dsound-ring"));
const std::string kWav = useWaveOutput(kDir);

// Seconds of output written so far (mono float32).
double written() {
  std::error_code ec;
  auto n = std::filesystem::file_size(kWav, ec);
  return ec ? 0.0 : double(n) / (4.0 * kRate);
}

}  // namespace

TEST(Ring, LoopingRingKeepsPlayingWithoutPolls) {
  std::unique_ptr<dsound::Device> dev = dsound::Create();
  ASSERT_NE(dev, nullptr);
  dsound::BufferDesc d;
  d.format.channels = 1;
  d.format.samplesPerSec = kRate;
  d.format.avgBytesPerSec = kRate * 2;
  d.format.blockAlign = 2;
  d.bytes = kRate * 2;  // one second
  std::unique_ptr<dsound::Buffer> b;
  ASSERT_EQ(dev->CreateSoundBuffer(d, b), dsound::Result::Ok);
  void *p1, *p2;
  uint32_t n1, n2;
  ASSERT_EQ(b->Lock(0, d.bytes, &p1, &n1, &p2, &n2), dsound::Result::Ok);
  int16_t* s = static_cast<int16_t*>(p1);
  for (uint32_t i = 0; i < n1 / 2; ++i) s[i] = int16_t(std::lround(16000 * std::sin(2 * M_PI * 441.0 * i / kRate)));
  b->Unlock(p1, n1, p2, n2);

  const double from = written();
  ASSERT_EQ(b->Play(true), dsound::Result::Ok);
  // no poll until 1.6 s more have been played (the budget only catches a hang)
  for (int i = 0; i < 6000 && written() < from + 1.6; ++i) sleepMs(10);
  ASSERT_GE(written(), from + 1.6);
  uint32_t status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, uint32_t(dsound::StatusPlaying | dsound::StatusLooping));
  b->Stop();
  b.reset();
  dev.reset();  // closes the recording

  Recording r;
  ASSERT_TRUE(r.load(kWav));
  const double start = r.firstWindow(0, 0.1, true);
  ASSERT_GE(start, 0) << "no sound";
  for (double t = start; t + 0.02 <= start + 1.4; t += 0.005)
    ASSERT_GT(r.rms(t, t + 0.02), 0.1) << "silent " << t - start << " s after the start";
  EXPECT_NEAR(r.frequency(start + 0.1, start + 1.4), 441.0, 2.0);
}
