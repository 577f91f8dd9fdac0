#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/frame/sound/music.h"
#include "game/frame/sound/xactsound.h"
#include "game/objects/refcounter.h"
#include "tests/game/frame/sound/fixture.h"

using namespace wavprobe;

namespace {
// Waits for the fade counter to run down, taking a note a pass; the budget
// only catches a hang (the engine's own wait gives up 400 ms after the fade's
// length).
template <typename Note>
void waitFadeEnd(c_XactSound& sound, Note note) {
    Clock clock;
    while (sound.isMusicFading() && clock.now() < 30.0) {
        note();
        sleepMs(2);
    }
    EXPECT_FALSE(sound.isMusicFading()) << "the fade never ended";
}

// How much of the recording was written when (wall clock and recording,
// seconds). The fade follows the wall clock, and the wave writer mixes what it
// owes in one burst after its thread was held up: a burst puts a later gain
// early in the recording. A note is taken by a thread the machine holds up
// too, so a place is known only to have been written by the first note past it.
// A note also keeps the fade's counter: the sound thread's last step, which a
// held-up machine delays, so the gain lags the wall clock.
struct WriteNotes {
    struct Note {
        double wall, written;
        int counter;
    };
    std::vector<Note> at;
    void take(double wall, const std::string& wav, int counter) {
        std::error_code ec;
        const auto n = std::filesystem::file_size(wav, ec);
        at.push_back({wall, ec ? 0.0 : double(n) / (4.0 * kRate), counter});
    }
    double writtenBy(double place) const {
        for (const auto& n : at)
            if (n.written >= place) return n.wall;
        return at.empty() ? 0.0 : at.back().wall;
    }
    // The last note before the place was written: the gain the place got is at
    // most the one stepped by then (1 before the fade began at `since`).
    double gainBefore(double place, double since, int length) const {
        double gain = 1.0;
        for (const auto& n : at) {
            if (n.written >= place) break;
            if (n.wall >= since) gain = double(n.counter) / length;
        }
        return gain;
    }
};

const std::string kDir = removedOnSuccess(makeTempDir("music-fade"));
const std::string kWav = useWaveOutput(kDir);
}  // namespace

// One recorded session: title music, a 900 ms fade with a second request in
// the middle and a third after its end, then new music, then a switch.
TEST(MusicFade, FadesToSilenceOnceAndStaysLockedUntilNewMusic) {
    c_XactSound& sound = c_XactSound::instance();
    sound.setSoundDirectory(soundfixture::makeBank(kDir + "/bank"));
    sound.setOperatorVolumes(100, 100);
    ASSERT_EQ(sound.initialise(), c_XactSound::kOk);

    // The session's times on the mixer's clock, the recording's own; the
    // fade's counter goes by the wall clock.
    MixerClock clock;
    ASSERT_TRUE(clock.valid());
    Clock wall;
    WriteNotes notes;
    auto note = [&] { notes.take(wall.now(), kWav, sound.getFadeCounter()); };
    auto sleepMs = [&](int ms) { clock.sleep(ms, note); };
    strivalon::RefPtr<strivalon::Music> music(new strivalon::Music("title.ogg"));
    double titleAt = clock.now();
    sleepMs(600);

    // Before the call: the fade's counter starts at or after it.
    double fadeWallAt = wall.now();
    ASSERT_TRUE(strivalon::fadeOutMusic(900));
    double fadeAt = clock.now();
    EXPECT_TRUE(sound.isMusicFading());
    sleepMs(300);
    strivalon::fadeOutMusic(5000);  // ignored: a fade runs
    waitFadeEnd(sound, note);
    double fadeEndedAt = clock.now();
    EXPECT_FALSE(sound.isMusicFading());
    // The counter goes down by the time that passed: never sooner than the
    // fade's length (how much later depends on the machine's load).
    EXPECT_GT(wall.now() - fadeWallAt, 0.85);

    sleepMs(300);
    strivalon::fadeOutMusic(900);  // ignored: the music has faded out
    EXPECT_FALSE(sound.isMusicFading());
    sleepMs(300);

    music = new strivalon::Music("stage1.ogg");
    double stageAt = clock.now();
    sleepMs(500);
    music = new strivalon::Music("title.ogg");  // switches at once, no fade
    double switchAt = clock.now();
    sleepMs(400);
    strivalon::fadeOutMusic(300);  // new music: fading works again
    EXPECT_TRUE(sound.isMusicFading());
    waitFadeEnd(sound, note);
    music = nullptr;
    sound.Cleanup();

    Recording r;
    ASSERT_TRUE(r.load(kWav));
    double onset = r.firstWindow(0.0, 0.05, true);
    ASSERT_GE(onset, 0.0);
    auto wav = [&](double wall) { return onset + (wall - titleAt); };
    double full = r.rms(onset + 0.1, onset + 0.5);
    EXPECT_GT(full, 0.2);
    EXPECT_NEAR(r.frequency(onset + 0.1, onset + 0.5), 440.0, 3.0);

    // Linear fall: the level leaves full where the fade began (read from the
    // recording: a busy machine moves the mixer against the wall clock),
    // is about half way 500 ms on and silent 0.9-1.0 s on.
    const double fade = r.firstWindow(onset + 0.3, full * 0.9, false);
    ASSERT_GT(fade, 0.0);
    EXPECT_GT(fade, wav(fadeAt) - 0.25) << "the music held until the fade";
    // A window written later than its place says is let be quieter, by the
    // gain at the time it was written at the latest.
    auto gainAt = [&](double w) { return std::clamp(1.0 - (w - fadeWallAt) / 0.9, 0.0, 1.0); };
    double half = r.rms(fade + 0.4, fade + 0.5) / full;
    const double halfWritten = notes.writtenBy(fade + 0.5);
    EXPECT_GT(half, std::min(0.3, gainAt(halfWritten) - 0.05))
        << "written " << halfWritten - fadeWallAt << " s into the fade";
    // Not louder than the gain stepped before the window was written (a step
    // of the fade, 100 ms, and the level's measure beside it).
    const double stepped = notes.gainBefore(fade + 0.4, fadeWallAt, 900);
    EXPECT_LT(half, std::max(0.7, stepped + 0.16)) << "stepped to " << stepped << " before it was written";
    double silent = r.firstWindow(fade, full * 0.01, false);
    ASSERT_GT(silent, 0.0);
    // Silent not before the fade's length had passed when it was written.
    const double silentWritten = notes.writtenBy(silent + 0.02);
    EXPECT_GT(silentWritten - fadeWallAt, 0.85);
    EXPECT_LT(silent - fade, 1.12);

    // Silent until the next music, which plays at full volume. Where it starts
    // is read from the recording: on a busy machine the mixer's start of the
    // title may lag, which moves every later event against the wall clock.
    // The switch too is found by its tone, after the stage music.
    const double stage = r.firstWindow(silent + 0.03, full * 0.5, true);
    ASSERT_GT(stage, 0.0);
    EXPECT_GT(stage - silent, (stageAt - fadeEndedAt) - 0.25) << "no music before the next one started";
    EXPECT_LT(r.rms(silent + 0.03, stage - 0.03), full * 0.01);
    EXPECT_GT(r.rms(stage + 0.1, stage + 0.4), full * 0.9);
    EXPECT_NEAR(r.frequency(stage + 0.1, stage + 0.4), 660.0, 4.0);
    double sw = -1.0;
    for (double t = stage + 0.1; sw < 0.0 && t + 0.05 <= r.seconds(); t += 0.005)
        if (std::abs(r.frequency(t, t + 0.05) - 440.0) < 10.0) sw = t;
    ASSERT_GT(sw, 0.0) << "the title did not come back";
    EXPECT_GT(sw - stage, (switchAt - stageAt) - 0.25) << "the stage music played until the switch";
    EXPECT_GT(r.rms(sw + 0.05, sw + 0.35), full * 0.9);
    EXPECT_NEAR(r.frequency(sw + 0.05, sw + 0.35), 440.0, 3.0);
}
