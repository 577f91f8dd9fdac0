// Ring buffers on OpenAL Soft's wave output (which plays in real time).
#include "platform/dsound/dsound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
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

// When the output reached each length. The wave writer mixes what it owes in
// one burst after its thread was held up (by the disk or the processor): a
// burst can drain a ring's queue faster than any feeder refills it, as no
// card would. A silence is the ring's fault only where the output before it
// came at its real pace.
class Progress {
 public:
  void note() { at_.push_back({clock_.now(), written()}); }
  // Whether the output up to `t` seconds, `span` seconds of it, may have been
  // written in less than half that time. The notes are taken by a thread the
  // machine holds up as well: a written length is known only to have come
  // between the notes around it, and over a long gap a burst can hide.
  bool burst(double t, double span) const { return lastBefore(t) - firstFrom(t - span) < span / 2; }
  // The notes around `w` seconds written, for a failure's message.
  std::string around(double w) const {
    std::string s;
    char buf[64];
    for (const auto& n : at_)
      if (std::fabs(n.second - w) < 0.5) {
        std::snprintf(buf, sizeof buf, " %.3f:%.3f", n.first, n.second);
        s += buf;
      }
    return "notes (wall:written)" + s;
  }

 private:
  // Wall time of the last note short of `w` seconds written.
  double lastBefore(double w) const {
    double at = 0;
    for (const auto& n : at_)
      if (n.second < w) at = n.first;
    return at;
  }
  // Wall time of the first note with `w` seconds written.
  double firstFrom(double w) const {
    for (const auto& n : at_)
      if (n.second >= w) return n.first;
    return at_.empty() ? 0.0 : at_.back().first;
  }
  Clock clock_;
  std::vector<std::pair<double, double>> at_;  // wall seconds, seconds written
};

// The least a playing ring has queued after a feed: two of its eight segments.
const double kQueuedLeast = 0.25;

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

  Progress progress;
  progress.note();
  const double from = written();
  ASSERT_EQ(b->Play(true), dsound::Result::Ok);
  // no poll until 1.6 s more have been played (the budget only catches a hang)
  for (int i = 0; i < 6000 && written() < from + 1.6; ++i) {
    sleepMs(10);
    progress.note();
  }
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
  // Loud throughout but where a burst of the writer drained the queue; the
  // frequency over the longest loud stretch.
  double excused = 0, run = 0, longest = 0, longestFrom = 0;
  for (double t = start; t + 0.02 <= start + 1.4; t += 0.005) {
    if (r.rms(t, t + 0.02) > 0.1) {
      run += 0.005;
      if (run > longest) longest = run, longestFrom = t + 0.02 - run;
      continue;
    }
    run = 0;
    ASSERT_GE(t - start, kQueuedLeast) << "silent " << t - start << " s after the start";
    ASSERT_TRUE(progress.burst(t + 0.02, kQueuedLeast + 0.02))
        << "silent " << t - start << " s after the start; " << progress.around(t);
    excused += 0.005;
  }
  if (excused > 0) std::printf("silent %.0f ms after bursts of the wave writer\n", excused * 1000);
  ASSERT_GE(longest, 0.3);
  EXPECT_NEAR(r.frequency(longestFrom, longestFrom + longest), 441.0, 2.0);
}
