#include <gtest/gtest.h>

#include <cmath>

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

    // Times on the mixer's clock: the recording's own.
    MixerClock clock;
    ASSERT_TRUE(clock.valid());
    auto sleepMs = [&](int ms) { clock.sleep(ms); };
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
    // Each sound is found in the recording by its own onset after the silence
    // before it (a call reaches the mixer a period or two after it is made).
    double cursor = 0.0;
    auto place = [&](Span s, bool quietAfter) {
        const double on = r.firstWindow(cursor, 0.01, true);
        EXPECT_GE(on, 0.0);
        const double length = s.to - s.from;
        const double off = quietAfter ? r.firstWindow(on + length * 0.5, 0.005, false) : on + length;
        cursor = off;
        return Span{on, off};
    };
    const Span loopAt = place(loop, true), halfAt = place(halfSe, true), restoredAt = place(restored, true),
               fullAt = place(fullSe, true);
    auto level = [&](Span at) { return r.rms(at.from + 0.1, at.to - 0.1); };
    double full = level(fullAt);
    ASSERT_GT(full, 0.1);
    EXPECT_NEAR(level(loopAt) / full, 0.4, 0.02);
    EXPECT_NEAR(level(halfAt) / full, 0.2, 0.02);
    EXPECT_NEAR(level(restoredAt) / full, 0.4, 0.02);

    // The loop sounds on without a gap until it is stopped, and not after;
    // released, the cue stops too. The spans and the recording are both the
    // mixer's; a call reaches the mixer up to a period or two late.
    const double slack = 0.2;
    EXPECT_NEAR(loopAt.to - loopAt.from, loop.to - loop.from, slack);
    for (double t = loopAt.from + 0.05; t < loopAt.to - 0.1; t += 0.05)
        EXPECT_GT(r.rms(t, t + 0.05), level(loopAt) * 0.8) << "gap at " << t - loopAt.from;
    EXPECT_LT(r.rms(loopAt.to + 0.05, loopAt.to + 0.15), full * 0.01);
    EXPECT_NEAR(restoredAt.to - restoredAt.from, restored.to - restored.from, slack);

    // The whine: its slow part from its onset, the fast part after the slow
    // part's length, the one-shot after both, found by its own tone: it
    // follows the whine without a gap.
    const double whineAt = r.firstWindow(cursor, 0.01, true);
    ASSERT_GE(whineAt, 0.0);
    const double fastAt = whineAt + (slow.to - slow.from), endAt = fastAt + (fast.to - fast.from);
    EXPECT_NEAR(r.frequency(whineAt + 0.05, fastAt - 0.1), 400.0, 4.0);
    EXPECT_NEAR(r.frequency(fastAt + 0.1, endAt - 0.1), 600.0, 6.0);
    double shotAt = -1.0;
    for (double t = fastAt; shotAt < 0.0 && t + 0.03 <= r.seconds(); t += 0.005)
        if (std::abs(r.frequency(t, t + 0.03) - 1000.0) < 20.0 && r.rms(t, t + 0.03) > full * 0.2) shotAt = t;
    EXPECT_GE(shotAt, 0.0) << "the one-shot did not sound";
}
