#include <gtest/gtest.h>

#include "game/frame/sound/sound.h"
#include "game/frame/sound/xactsound.h"
#include "game/objects/refcounter.h"
#include "tests/game/frame/sound/fixture.h"

using namespace wavprobe;

namespace {
const std::string kDir = removedOnSuccess(makeTempDir("sound-effects"));
const std::string kWav = useWaveOutput(kDir);
}  // namespace

// One recorded session with SEVolume 40: a kept loop at the operator volume,
// at half of it, restored, then at full gain; a Pitch change; a one-shot.
TEST(SoundEffects, VolumesLoopsAndPitchAsRecorded) {
    c_XactSound& sound = c_XactSound::instance();
    sound.setSoundDirectory(soundfixture::makeBank(kDir + "/bank"));
    sound.setOperatorVolumes(100, 40);
    ASSERT_EQ(sound.initialise(), c_XactSound::kOk);
    strivalon::RefPtr<strivalon::Sound> hum(new strivalon::Sound("se019"));
    strivalon::RefPtr<strivalon::Sound> whine(new strivalon::Sound("se031"));
    strivalon::RefPtr<strivalon::Sound> shot(new strivalon::Sound("se001"));

    Clock clock;
    struct Span { double from, to; };
    auto segment = [&](float seFactor, int ms, bool release) {
        EXPECT_TRUE(sound.setSeVolume(seFactor));
        XactCueHandle h = hum->play();
        Span s{clock.now(), 0};
        EXPECT_TRUE(h && XactIsCuePlaying(h));
        sleepMs(ms);
        if (release)
            h.reset();  // the last holder lets go: the cue stops
        else
            EXPECT_TRUE(hum->stop(h));
        s.to = clock.now();
        EXPECT_FALSE(XactIsCuePlaying(h));
        EXPECT_FALSE(hum->stop(h));
        sleepMs(200);
        return s;
    };
    Span loop = segment(-1.0f, 1600, false);  // 0.4, lasting three times the wave's length
    Span halfSe = segment(0.5f, 400, false);   // 0.2
    Span restored = segment(-1.0f, 400, true); // 0.4 again
    Span fullSe = segment(2.5f, 400, true);    // 1.0

    XactCueHandle w = whine->play();
    ASSERT_TRUE(w);
    Span slow{clock.now(), 0};
    EXPECT_TRUE(XactSetCuePitch(w, 0.0f));
    sleepMs(400);
    EXPECT_TRUE(XactSetCuePitch(w, -5.0f));  // rate 1.5 either way round
    Span fast{clock.now(), 0};
    sleepMs(400);
    EXPECT_TRUE(XactDestroyCue(w));
    EXPECT_FALSE(XactDestroyCue(w));
    EXPECT_FALSE(XactSetCuePitch(w, 1.0f));
    EXPECT_FALSE(XactSetCuePitch(XactCueHandle(), 1.0f));
    slow.to = fast.from;
    fast.to = clock.now();

    XactCueHandle one = shot->play();  // one-shot: nobody keeps it
    EXPECT_FALSE(one);
    EXPECT_FALSE(shot->stop(one));
    EXPECT_FALSE(XactIsCuePlaying(one));
    sleepMs(300);
    sound.Cleanup();

    Recording r;
    ASSERT_TRUE(r.load(kWav));
    double onset = r.firstWindow(0.0, 0.01, true);
    ASSERT_GE(onset, 0.0);
    auto level = [&](Span s) {
        double a = onset + (s.from - loop.from), b = onset + (s.to - loop.from);
        return r.rms(a + 0.1, b - 0.1);
    };
    double full = level(fullSe);
    ASSERT_GT(full, 0.1);
    EXPECT_NEAR(level(loop) / full, 0.4, 0.02);
    EXPECT_NEAR(level(halfSe) / full, 0.2, 0.02);
    EXPECT_NEAR(level(restored) / full, 0.4, 0.02);

    // The loop sounds on without a gap until it is stopped, and not after. Its
    // end is taken from the recording: the mixer may start a little late on a
    // busy machine, so the recorded run can be shorter than the wall-clock span.
    double a = onset, b = onset + (loop.to - loop.from);
    const double end = r.firstWindow(a + 0.05, level(loop) * 0.3, false);
    ASSERT_GT(end, a);
    EXPECT_NEAR(end - a, b - a, 0.25) << "stopped when asked, not before or long after";
    for (double t = a + 0.05; t < end - 0.05; t += 0.05)
        EXPECT_GT(r.rms(t, t + 0.05), level(loop) * 0.8) << "gap at " << t - a;
    EXPECT_LT(r.rms(end + 0.05, end + 0.15), full * 0.01);
    double afterRelease = onset + (restored.to - loop.from);
    EXPECT_LT(r.rms(afterRelease + 0.05, afterRelease + 0.15), full * 0.01);

    auto freq = [&](Span s) {
        return r.frequency(onset + (s.from - loop.from) + 0.05, onset + (s.to - loop.from) - 0.05);
    };
    EXPECT_NEAR(freq(slow), 400.0, 4.0);
    EXPECT_NEAR(freq(fast), 600.0, 6.0);
    double shotAt = onset + (fast.to - loop.from);
    EXPECT_GT(r.rms(shotAt + 0.03, shotAt + 0.15), full * 0.2);  // the one-shot did sound
}
