// The sound-test page on OpenAL Soft's file output: entering starts the test
// music and it loops; each SEVolume step plays the test effect at the new
// level, MasterVolume steps play nothing and turn the music down; leaving
// fades the music out over 640 ms.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

#include "kesh/sound/stream.h"
#include "scene_fixture.h"
#include "tests/platform/audio/wavprobe.h"
#include "tools/kbnpack/encode.h"
#include "tools/scoresynth/score.h"

namespace {

const std::string g_dir = wavprobe::removedOnSuccess(wavprobe::makeTempDir("opmenu-sound"));
const std::string g_wav = wavprobe::useWaveOutput(g_dir);

constexpr double kMusicHz = 440, kEffectHz = 2500, kMusicAmp = 0.4, kEffectAmp = 0.5;

// A sine of whole cycles (so that it loops without a seam), 5 ms ramps at
// the ends unless it loops.
std::vector<uint8_t> sine(double hz, double amp, double seconds, int channels, bool loops) {
  const int rate = 44100;
  const size_t n = size_t(seconds * rate);
  std::vector<int16_t> s(n * channels);
  for (size_t i = 0; i < n; ++i) {
    double env = 1.0;
    if (!loops) env = std::min({1.0, i / (0.005 * rate), (n - i) / (0.005 * rate)});
    const int16_t v = int16_t(std::lround(32767 * amp * env * std::sin(2 * M_PI * hz * double(i) / rate)));
    for (int c = 0; c < channels; ++c) s[i * channels + c] = v;
  }
  return scoresynth::waveFile(s, rate, channels);
}

// Amplitude of one frequency in [t0, t0 + 20 ms) (Hann window).
double amplitude(const wavprobe::Recording& r, double hz, double t0) {
  const size_t a = r.at(t0), b = r.at(t0 + 0.02);
  if (b <= a) return 0;
  double re = 0, im = 0, wsum = 0;
  for (size_t i = a; i < b; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i - a) / double(b - a));
    const double ph = 2 * M_PI * hz * double(i) / r.rate;
    re += w * r.pcm[i] * std::cos(ph);
    im += w * r.pcm[i] * std::sin(ph);
    wsum += w;
  }
  return 2 * std::hypot(re, im) / wsum;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

double medianAmplitude(const wavprobe::Recording& r, double hz, double t0, double t1) {
  std::vector<double> v;
  for (double t = t0; t + 0.02 <= t1; t += 0.02) v.push_back(amplitude(r, hz, t));
  return median(v);
}

class SoundPageGLTest : public TestModeSceneTest {
protected:
  void SetUp() override {
    keshtool::writeFile(g_dir + "/bank.kbn", keshtool::buildBank({sine(kMusicHz, kMusicAmp, 1.0, 2, true),
                                                                   sine(kEffectHz, kEffectAmp, 0.3, 1, false)}));
    std::ofstream(g_dir + "/testMode.ini") << "[System]\nFont=\nProgramName=T\nAreaCode=\nVersion=\nDate=\n"
                                           << "BgmTest=" << g_dir << "/bank.kbn 0\nSETest=" << g_dir
                                           << "/bank.kbn,1\n[TopMenu]\nSOUND=SOUND SETTING\n[SOUND SETTING]\n"
                                           << "MasterVolume=LEVEL_BAR,MIN,MAX,0,100,100\n"
                                           << "BGMVolume=LEVEL_BAR,MIN,MAX,0,100,100\n"
                                           << "SEVolume=LEVEL_BAR,MIN,MAX,0,100,100\n";
    TestModeSceneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    start(g_dir + "/testMode.ini");
    // The test's times and the fades' on the mixer's clock, the recording's
    // own: a loaded machine's late mixer then keeps every pause in the file.
    clock_ = std::make_unique<wavprobe::MixerClock>();
    ASSERT_TRUE(clock_->valid());
    itf_->GetSoundStream()->SetClock([c = clock_.get()] { return uint32_t(std::lround(c->now() * 1000)); });
  }
  // One frame, then the rest of its 1/60 s.
  void frame() {
    itf_->UpdateDevices();
    scene_->Update(change_);
    clock_->sleep(16);
  }
  // Frames for a while (no drawing: the sound is what counts).
  void run(double seconds) {
    const double until = clock_->now() + seconds;
    while (clock_->now() < until) frame();
  }
  // A switch held for three frames and let go for three (one press, read a
  // frame late). Returns when the frame began in which `acted` first held
  // (the press's start without one): a busy machine delays frames, and the
  // sound follows the frame that acted, not the press.
  double press(int sym, const std::function<bool()>& acted = nullptr) {
    double at = clock_->now();
    bool seen = false;
    for (bool down : {true, false}) {
      key(sym, down);
      for (int i = 0; i < 3; ++i) {
        const double t = clock_->now();
        frame();
        if (!seen && acted && acted()) at = t, seen = true;
      }
    }
    return at;
  }

  std::unique_ptr<wavprobe::MixerClock> clock_;
};

TEST_F(SoundPageGLTest, MusicLoopsEffectFollowsSEVolumeMasterPlaysNothingLeavingFades) {
  auto* page = dynamic_cast<SoundTest*>(scene_->FindPage("SOUND SETTING"));
  ASSERT_NE(nullptr, page);
  ASSERT_TRUE(page->bgm && page->bgm->IsLoaded());
  ASSERT_TRUE(page->se && page->se->IsLoaded());
  run(0.3);
  const double entered = clock_->now();
  scene_->OpenPage("SOUND SETTING");
  run(2.2);  // the one-second music plays twice
  const KdxsWaveStream* music = itf_->GetSoundStream()->Find("BGM_TEST01");
  ASSERT_NE(nullptr, music);
  EXPECT_GE(music->rewinds(), 1);
  const double master = clock_->now();
  press(SDLK_x);  // MasterVolume 100 -> 90
  EXPECT_FLOAT_EQ(0.9f, g_opMenuMasterVolume);
  run(1.0);
  press(SDLK_DOWN);
  press(SDLK_DOWN);  // SEVolume
  std::vector<double> steps;
  for (int i = 0; i < 3; ++i) {
    const float before = g_opMenuSeVolume;
    steps.push_back(press(SDLK_x, [before] { return g_opMenuSeVolume != before; }));  // 90, 80, 70
    run(0.6);
  }
  EXPECT_FLOAT_EQ(0.7f, g_opMenuSeVolume);
  press(SDLK_DOWN);  // EXIT
  const double left = press(SDLK_z, [this] { return scene_->CurrentPage() == scene_->Pages().front(); });
  EXPECT_EQ(scene_->Pages().front(), scene_->CurrentPage());
  run(1.2);
  scene_.reset();
  itf_.reset();
  clock_.reset();
  g_opMenuMasterVolume = g_opMenuBgmVolume = g_opMenuSeVolume = 1.0f;

  wavprobe::Recording r;
  ASSERT_TRUE(r.load(g_wav));
  // Recording time of the clock's events, from the music's start.
  double start = -1;
  for (double t = 0; t + 0.02 <= r.seconds() && start < 0; t += 0.005)
    if (amplitude(r, kMusicHz, t) > 0.05) start = t;
  ASSERT_GE(start, 0) << "no music";
  auto at = [&](double clock) { return start + (clock - entered); };

  const double full = medianAmplitude(r, kMusicHz, at(entered) + 0.2, at(master) - 0.1);
  EXPECT_GT(full, 0.1);
  // Still there in the second second: it looped.
  EXPECT_NEAR(1.0, medianAmplitude(r, kMusicHz, at(entered) + 1.2, at(entered) + 2.0) / full, 0.05);
  const double lowered = medianAmplitude(r, kMusicHz, at(master) + 0.3, at(steps[0]) - 0.1);
  EXPECT_NEAR(std::pow(0.9, 1.5), lowered / full, 0.04);

  // The effect sounds three times: at each SEVolume step, never at the MasterVolume step.
  std::vector<double> onsets, peaks;
  bool in = false;
  for (double t = 0; t + 0.02 <= r.seconds(); t += 0.01) {
    const double a = amplitude(r, kEffectHz, t);
    if (!in && a > 0.05) onsets.push_back(t), peaks.push_back(0);
    in = a > 0.05;
    if (in) peaks.back() = std::max(peaks.back(), a);
  }
  ASSERT_EQ(3u, onsets.size());
  const double levels[3] = {0.9, 0.8, 0.7};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(at(steps[i]), onsets[i], 0.25) << i;
    EXPECT_NEAR(kEffectAmp * std::pow(0.9 * levels[i], 1.5), peaks[i], 0.03) << i;
  }
  // The effect's level does not touch the music.
  EXPECT_NEAR(lowered, medianAmplitude(r, kMusicHz, at(steps[2]) + 0.35, at(left) - 0.05), 0.04 * lowered);

  // Leaving fades the music out over 640 ms.
  const double l = at(left);
  EXPECT_GT(medianAmplitude(r, kMusicHz, l + 0.1, l + 0.3), 0.6 * lowered);
  double silent = -1;
  for (double t = l; t + 0.02 <= r.seconds() && silent < 0; t += 0.005)
    if (amplitude(r, kMusicHz, t) < 0.05 * lowered) silent = t;
  ASSERT_GT(silent, 0) << "no fade";
  EXPECT_NEAR(0.64, silent - l, 0.15);
  EXPECT_LT(medianAmplitude(r, kMusicHz, l + 0.9, l + 1.1), 0.01);
  std::printf("music %.3f, after master 90: %.3f; effect at SE 90/80/70: %.3f %.3f %.3f; silent %.0f ms after leaving\n",
              full, lowered, peaks[0], peaks[1], peaks[2], (silent - l) * 1000);
}

}  // namespace
