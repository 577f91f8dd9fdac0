/*
 * Drives the audio Engine through failing opens, voice limits, category pauses and streamed music,
 * using small banks of generated tones. Each test writes its own bank below a shared temporary
 * directory and opens it with a fresh Engine. Sound goes to a wave file, which the last test reads
 * back to measure what was really played.
 */
#include "platform/audio/engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/platform/audio/wavprobe.h"

using namespace platform::audio;
using namespace wavprobe;

namespace {

// Declared before kWav because globals in one source file are initialised in order, and the wave
// output is set up inside this directory.
const std::string kDir = removedOnSuccess(makeTempDir("audio-engine"));
const std::string kWav = useWaveOutput(kDir);

// The voice counts matter to the tests: blip may sound twice at once, hold once. The loop 0,2205
// spans the whole 0.1 s of hold, so that cue keeps playing until it is stopped, while blip and
// tick end by themselves.
const char* kManifest =
    "soundbank 1\n"
    "category Global\n"
    "category Music parent=Global\n"
    "category Se parent=Global\n"
    "music loop.ogg file=loop.ogg category=Music\n"
    "effect blip file=blip.wav category=Se voices=2\n"
    "effect hold file=hold.wav category=Se voices=1 loop=0,2205\n"
    "effect tick file=tick.wav category=Se\n";

// A bank directory with the given manifest and the files it names.
std::string makeBank(const std::string& name, const std::string& manifest) {
    std::string dir = kDir + "/" + name;
    mkdir(dir.c_str(), 0755);
    writeTone(dir + "/loop.ogg", 440, 0.4, 0.5);
    writeTone(dir + "/blip.wav", 880, 1.0, 0.5);
    writeTone(dir + "/hold.wav", 300, 0.1, 0.5);
    writeTone(dir + "/tick.wav", 1000, 0.05, 0.5);
    // An empty manifest writes no file at all, which is how the nomanifest case gets NotFound
    // instead of a parse error.
    if (!manifest.empty()) writeText(dir + "/manifest.txt", manifest);
    return dir;
}

}  // namespace

TEST(Engine, FailedOpenReportsWhyAndLeavesEveryRequestInert) {
    // The malformed case lacks a category. In badloop, start 2000 plus length 2000 reaches 4000,
    // past the 2205 samples of hold; in badloopstart, 999999 lies far beyond the 0.4 s piece. Both
    // parse well and fail only against the sound itself, hence BadSound.
    struct Case {
        const char* name;
        std::string manifest;
        const char* garbage;  // file overwritten with junk
        Status expected;
    } cases[] = {
        {"nomanifest", "", nullptr, Status::NotFound},
        {"missingfile", std::string(kManifest) + "effect gone file=gone.wav category=Se\n", nullptr, Status::NotFound},
        {"malformed", std::string(kManifest) + "effect x file=blip.wav\n", nullptr, Status::BadManifest},
        {"undecodable", kManifest, "blip.wav", Status::BadSound},
        {"badloop", "soundbank 1\ncategory Se\neffect a file=hold.wav category=Se loop=2000,2000\n", nullptr,
         Status::BadSound},
        {"badloopstart", "soundbank 1\ncategory M\nmusic a file=loop.ogg category=M loopstart=999999\n", nullptr,
         Status::BadSound},
    };
    for (const auto& c : cases) {
        std::string dir = makeBank(c.name, c.manifest);
        // Overwrites the tone makeBank has just written, so the file is found but cannot be
        // decoded.
        if (c.garbage) writeText(dir + "/" + c.garbage, "RIFF this is not a wave file");
        Engine e;
        EXPECT_EQ(e.open(dir), c.expected) << c.name << ": " << e.lastError();
        EXPECT_FALSE(e.lastError().empty()) << c.name;
        EXPECT_FALSE(e.isOpen());
        // After a failed open, lookups give the invalid index, play gives id 0 and the setters
        // return false, so a caller can go on without sound and without checking first.
        EXPECT_EQ(e.findCue(Bank::Effects, "blip"), kInvalidIndex);
        EXPECT_EQ(e.play(Bank::Effects, 0, true), 0u);
        EXPECT_FALSE(e.setCategoryVolume(0, 0.5f));
        EXPECT_FALSE(e.pauseCategory(0, true));
        e.doWork();
    }
    Engine e;
    // BadManifest shows that a manifest name leading out of the bank directory is refused as such;
    // a mere failed lookup would give NotFound.
    EXPECT_EQ(e.open(makeBank("unsafe", kManifest), "../manifest.txt"), Status::BadManifest);
}

TEST(Engine, VoiceLimitEndsTheOldestOneShotButNeverAKeptCue) {
    Engine e;
    ASSERT_EQ(e.open(makeBank("voices", kManifest)), Status::Ok) << e.lastError();
    EXPECT_EQ(e.open(kDir + "/voices"), Status::AlreadyOpen);
    std::uint16_t blip = e.findCue(Bank::Effects, "blip"), hold = e.findCue(Bank::Effects, "hold");
    ASSERT_NE(blip, kInvalidIndex);
    // The last argument tells whether the caller keeps the cue. A kept cue holds its voice until
    // it is destroyed or stopped, a one-shot may be ended to make room.
    CueId first = e.play(Bank::Effects, blip, true);
    CueId second = e.play(Bank::Effects, blip, false);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(e.activeVoices(), 2);
    // The kept first one stays; the one-shot makes room.
    CueId third = e.play(Bank::Effects, blip, false);
    EXPECT_NE(third, 0u);
    // Still 2: the third play ended the second, which was the oldest one-shot, though the kept
    // first cue is older.
    EXPECT_EQ(e.activeVoices(), 2);
    EXPECT_EQ(e.getCueState(first) & kCuePlaying, kCuePlaying);

    CueId h1 = e.play(Bank::Effects, hold, true);
    ASSERT_NE(h1, 0u);
    EXPECT_EQ(e.play(Bank::Effects, hold, true), 0u);  // the only voice is kept
    EXPECT_TRUE(e.destroyCue(h1));
    EXPECT_FALSE(e.destroyCue(h1));
    // An id that has been destroyed reads as stopped, and destroying it again merely returns
    // false.
    EXPECT_EQ(e.getCueState(h1), kCueStopped);
    // Works now because destroying h1 freed the single voice of hold.
    EXPECT_NE(e.play(Bank::Effects, hold, true), 0u);
    EXPECT_TRUE(e.stopCue(Bank::Effects, hold));
    EXPECT_EQ(e.play(Bank::Effects, kInvalidIndex, true), 0u);
}

TEST(Engine, PauseCoversChildCategoriesAndCuesStartedWhilePaused) {
    Engine e;
    ASSERT_EQ(e.open(makeBank("pause", kManifest)), Status::Ok) << e.lastError();
    std::uint16_t global = e.findCategory("Global"), hold = e.findCue(Bank::Effects, "hold");
    std::uint16_t blip = e.findCue(Bank::Effects, "blip");
    CueId loop = e.play(Bank::Effects, hold, true);
    // Compared whole, not masked, so a stray paused bit would fail the test.
    EXPECT_EQ(e.getCueState(loop), unsigned(kCuePlaying));
    ASSERT_TRUE(e.pauseCategory(global, true));
    EXPECT_EQ(e.getCueState(loop), unsigned(kCuePlaying | kCuePaused));
    // Blip belongs to Se, a child of the paused Global, so it starts with both the playing and the
    // paused bit set and becomes audible only on resume.
    CueId late = e.play(Bank::Effects, blip, true);
    EXPECT_EQ(e.getCueState(late), unsigned(kCuePlaying | kCuePaused));
    ASSERT_TRUE(e.pauseCategory(global, false));
    EXPECT_EQ(e.getCueState(loop), unsigned(kCuePlaying));
    EXPECT_EQ(e.getCueState(late), unsigned(kCuePlaying));

    // A cue that ended before the pause does not start again on resume.
    CueId tick = e.play(Bank::Effects, e.findCue(Bank::Effects, "tick"), true);
    // Its end comes with the mixer, which a loaded machine delays: waited for
    // with a budget that only catches a hang.
    for (int i = 0; i < 6000 && e.getCueState(tick) != unsigned(kCueStopped); ++i) sleepMs(5);
    ASSERT_EQ(e.getCueState(tick), unsigned(kCueStopped)) << "the tick never ended";
    ASSERT_TRUE(e.pauseCategory(global, true));
    ASSERT_TRUE(e.pauseCategory(global, false));
    EXPECT_EQ(e.getCueState(tick), unsigned(kCueStopped));

    // The loop cue is still alive here, so the refusals below come from the unknown variable name
    // and the NaN value, not from a dead cue.
    EXPECT_TRUE(e.setCueVariable(loop, "Pitch", 3.0f));
    EXPECT_FALSE(e.setCueVariable(loop, "Speed", 3.0f));
    EXPECT_FALSE(e.setCueVariable(loop, "Pitch", NAN));
    EXPECT_FALSE(e.setCueVariable(0, "Pitch", 1.0f));
    EXPECT_FALSE(e.setCategoryVolume(global, -1.0f));
    EXPECT_FALSE(e.setCategoryVolume(kInvalidIndex, 1.0f));

    WaveInfo w;
    ASSERT_TRUE(e.getWaveInfo(Bank::Effects, hold, w));
    EXPECT_EQ(w.name, "hold");
    // 0.1 s gives 2205 samples, that is 22050 per second.
    EXPECT_EQ(w.durationSamples, 2205u);
    EXPECT_EQ(w.loopLength, 2205u);
    EXPECT_FALSE(w.streaming);
    ASSERT_TRUE(e.getWaveInfo(Bank::Music, 0, w));
    EXPECT_TRUE(w.streaming);
    EXPECT_EQ(w.sampleRate, kRate);
}

TEST(Engine, ShortMusicStreamsWithoutGapsAndOneShotsEnd) {
    {
        // The inner scope destroys the Engine before the recording is loaded below.
        Engine e;
        ASSERT_EQ(e.open(makeBank("stream", kManifest)), Status::Ok) << e.lastError();
        // Waits on the mixer's clock: a late mixer that caught up at once
        // would otherwise write the music's stop over the end of its play.
        MixerClock clock;
        ASSERT_TRUE(clock.valid());
        // Hides the outer sleepMs, so the waits in this block follow the mixer's clock.
        auto sleepMs = [&](int ms) { clock.sleep(ms); };
        CueId music = e.play(Bank::Music, 0, true);
        ASSERT_NE(music, 0u);
        // The piece is 0.4 s long; 2.5 s of play loop it over many refills.
        for (int i = 0; i < 25; ++i) {
            // Called regularly during play so that the stream is serviced; 25 rounds of 100 ms
            // make the 2.5 s.
            e.doWork();
            sleepMs(100);
        }
        EXPECT_EQ(e.getCueState(music) & kCuePlaying, kCuePlaying);
        EXPECT_TRUE(e.destroyCue(music));

        std::uint16_t blipCue = e.findCue(Bank::Effects, "blip");
        // One cue is a one-shot and one is kept; both fit in blip's two voices.
        ASSERT_NE(e.play(Bank::Effects, blipCue, false), 0u);
        CueId blip = e.play(Bank::Effects, blipCue, true);
        EXPECT_EQ(e.activeVoices(), 2);
        // Both end with the mixer, 1 s on (a loaded machine delays it): the
        // wait's budget only catches a hang.
        sleepMs(1000);
        e.doWork();
        for (int i = 0; i < 6000 && e.activeVoices() != 0; ++i) {
            sleepMs(5);
            e.doWork();
        }
        // Both 1 s sounds have ended: the one-shot is forgotten, the kept one
        // reports its end until it is destroyed.
        EXPECT_EQ(e.activeVoices(), 0);
        EXPECT_EQ(e.getCueState(blip), unsigned(kCueStopped));
        EXPECT_TRUE(e.destroyCue(blip));
    }
    Recording r;
    ASSERT_TRUE(r.load(kWav));
    double onset = r.firstWindow(0.0, 0.05, true);
    ASSERT_GE(onset, 0.0);
    // The reference level is taken inside the first pass, clear of the attack and of the loop
    // point at 0.4 s.
    double level = r.rms(onset + 0.05, onset + 0.35);
    EXPECT_GT(level, 0.2);
    // Checks successive 50 ms windows over the later loops; a dropout would pull a window below
    // 70% of the reference. The range stops at 2.4 s, short of the end of play.
    for (double t = onset + 0.05; t < onset + 2.4; t += 0.05)
        EXPECT_GT(r.rms(t, t + 0.05), level * 0.7) << "gap at " << t - onset << " s";
    // 0.4 s at 440 Hz is 176 whole cycles, so a clean loop keeps the tone's frequency across its
    // joins.
    EXPECT_NEAR(r.frequency(onset + 0.5, onset + 2.0), 440.0, 3.0);
}
