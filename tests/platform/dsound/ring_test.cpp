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
// card would. The device's own thread can be held up as well (it tells when).
// A silence is the ring's fault only where neither happened.
class Progress {
 public:
  void note() { at_.push_back({clock_.now(), written()}); }
  // Whether the output up to `t` seconds, `span` seconds of it, may have been
  // written in less than half that time. The notes are taken by a thread the
  // machine holds up as well: a written length is known only to have come
  // between the notes around it, and over a long gap a burst can hide.
  bool burst(double t, double span) const { return lastBefore(t) - firstFrom(t - span) < span / 2; }
  // Whether the output at `t` seconds may have been written while the
  // device's thread was late by more than `least` seconds.
  bool feederLate(double t, double least) const {
    const double from = lastBefore(t), to = firstFrom(t);
    for (const dsound::LatePass& p : dsound::latePasses(least))
      if (clock_.at(p.due) <= to && from <= clock_.at(p.at) + 0.05) return true;
    return false;
  }
  // The notes around `w` seconds written, for a failure's message.
  std::string around(double w) const {
    std::string s;
    char buf[64];
    for (const auto& n : at_)
      if (std::fabs(n.second - w) < 0.5) {
        std::snprintf(buf, sizeof buf, " %.3f:%.3f", n.first, n.second);
        s += buf;
      }
    s = "notes (wall:written)" + s + "; the device's late passes (due:came)";
    for (const dsound::LatePass& p : dsound::latePasses(0.02)) {
      std::snprintf(buf, sizeof buf, " %.3f:%.3f", clock_.at(p.due), clock_.at(p.at));
      s += buf;
    }
    return s;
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

// Stretches of the recording from `from` to `to` seconds where the output
// stopped: at least a millisecond near zero (the tone passes zero in far less).
std::vector<std::pair<double, double>> gaps(const Recording& r, double from, double to) {
  std::vector<std::pair<double, double>> out;
  const size_t a = r.at(from), b = r.at(to), least = size_t(r.rate / 1000);
  for (size_t i = a; i < b;) {
    if (std::fabs(r.pcm[i]) >= 0.02f) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < b && std::fabs(r.pcm[j]) < 0.02f) ++j;
    if (j - i >= least) out.push_back({double(i) / r.rate, double(j) / r.rate});
    i = j;
  }
  return out;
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

  Progress progress;
  progress.note();
  const double from = written();
  ASSERT_EQ(b->Play(true), dsound::Result::Ok);
  // No poll until 1.6 s more have been played, and 0.6 s more after the
  // device's thread was last held up past a ring's queue (the budget only
  // catches a hang).
  double until = from + 1.6;
  size_t late = dsound::latePasses(kQueuedLeast / 2).size();
  for (int i = 0; i < 6000 && written() < until; ++i) {
    sleepMs(10);
    progress.note();
    const size_t count = dsound::latePasses(kQueuedLeast / 2).size();
    if (count > late) {
      late = count;
      until = std::max(until, written() + 0.6);
    }
  }
  ASSERT_GE(written(), until);
  uint32_t status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, uint32_t(dsound::StatusPlaying | dsound::StatusLooping));
  b->Stop();
  b.reset();
  dev.reset();  // closes the recording

  Recording r;
  ASSERT_TRUE(r.load(kWav));
  double start = r.firstWindow(0, 0.1, true);
  ASSERT_GE(start, 0) << "no sound";
  for (size_t i = r.at(start); i < r.pcm.size() && std::fabs(r.pcm[i]) < 0.02f; ++i) start = double(i + 1) / r.rate;
  // Sound throughout but where a burst of the writer drained the queue or the
  // device's thread was held up; the frequency over the longest stretch.
  const double end = until - 0.2;  // seconds written, as the recording's times
  double longest = 0, longestFrom = start, at = start;
  std::vector<std::pair<double, double>> found = gaps(r, start, end);
  found.push_back({end, end});
  for (const auto& g : found) {
    if (g.first - at > longest) longest = g.first - at, longestFrom = at;
    at = g.second;
    if (g.first >= end) break;
    const double t = g.first - start;
    ASSERT_GE(t, kQueuedLeast) << "silent " << t << " s after the start";
    ASSERT_TRUE(progress.burst(g.first, kQueuedLeast) || progress.feederLate(g.first, 0.1))
        << "silent " << t << " s after the start for " << (g.second - g.first) * 1000 << " ms; "
        << progress.around(g.first);
    std::printf("silent %.0f ms after a hold-up of the machine\n", (g.second - g.first) * 1000);
  }
  ASSERT_GE(longest, 0.3);
  EXPECT_NEAR(r.frequency(longestFrom, longestFrom + longest), 441.0, 2.0);
}
