#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "game/frame/sound/music.h"
#include "game/frame/sound/sound.h"
#include "game/frame/sound/xactsound.h"
#include "game/objects/refcounter.h"
#include "tests/game/frame/sound/fixture.h"
#include "tests/support/wait.h"

using namespace wavprobe;

namespace {
const std::string kDir = [] {
    std::string dir = removedOnSuccess(makeTempDir("sound-startup"));
    writeText(dir + "/alsoft.ini", "[general]\ndrivers = null\n");
    setenv("ALSOFT_CONF", (dir + "/alsoft.ini").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    return dir;
}();

// Every request of a sound engine that is not running returns at once and
// changes nothing. The fades are long, so that waiting on one shows against a
// budget that a loaded machine's hold-ups never reach.
const int kLongFade = 60000;  // ms
const double kAtOnce = 30.0;  // s, half a fade
void expectSilentGame(c_XactSound& sound) {
    EXPECT_FALSE(sound.isReady());
    Clock clock;
    sound.playBgm("title.ogg");
    strivalon::RefPtr<strivalon::Music> m(new strivalon::Music("title.ogg"));
    EXPECT_TRUE(m->play(-1));
    EXPECT_TRUE(strivalon::fadeOutMusic(kLongFade));
    sound.fadeOutMusic(kLongFade);
    EXPECT_FALSE(sound.isMusicFading());
    EXPECT_TRUE(sound.waitForMusicFade());
    strivalon::RefPtr<strivalon::Sound> s(new strivalon::Sound("se019"));
    XactCueHandle h = s->play();
    EXPECT_FALSE(h);
    EXPECT_FALSE(s->stop(h));
    EXPECT_FALSE(sound.playSe(0, true));
    EXPECT_FALSE(sound.setSeVolume(0.5f));
    EXPECT_EQ(sound.muteAll(), c_XactSound::kFail);
    sound.pauseAll();
    sound.resumeAll();
    EXPECT_FALSE(sound.isMusicPaused());
    EXPECT_EQ(sound.findSeCue("se019"), platform::audio::kInvalidIndex);
    EXPECT_LT(clock.now(), kAtOnce);
}
}  // namespace

TEST(SoundStartup, MissingManifestReportsNotFoundAndTheGameRunsSilent) {
    c_XactSound& sound = c_XactSound::instance();
    sound.setSoundDirectory(kDir + "/nowhere/");
    EXPECT_EQ(sound.initialise(), c_XactSound::kFileNotFound);
    EXPECT_EQ(sound.initialise(), c_XactSound::kFileNotFound);  // not "already initialised"
    expectSilentGame(sound);
    sound.Cleanup();
}

TEST(SoundStartup, BankWithoutTheGameCategoriesFailsAndStaysSilent) {
    std::string dir = kDir + "/nocats";
    soundfixture::makeBank(dir);
    writeText(dir + "/manifest.txt", "soundbank 1\ncategory Music\nmusic title.ogg file=title.ogg category=Music\n");
    c_XactSound& sound = c_XactSound::instance();
    sound.setSoundDirectory(dir);
    EXPECT_EQ(sound.initialise(), c_XactSound::kFail);
    expectSilentGame(sound);
    sound.Cleanup();
}

TEST(SoundStartup, RunningEngineHandlesUnknownCuesPauseAndShutdownPromptly) {
    c_XactSound& sound = c_XactSound::instance();
    sound.setSoundDirectory(soundfixture::makeBank(kDir + "/bank"));
    Clock clock;
    ASSERT_EQ(sound.initialise(), c_XactSound::kOk);
    EXPECT_EQ(sound.initialise(), c_XactSound::kAlreadyInitialised);
    EXPECT_TRUE(sound.isReady());

    sound.playBgm("title.ogg");
    sound.pauseAll();
    EXPECT_TRUE(sound.isMusicPaused());
    sound.resumeAll();
    EXPECT_FALSE(sound.isMusicPaused());

    double before = clock.now();
    sound.playBgm("nosuch.ogg");  // stops the music and returns at once
    strivalon::RefPtr<strivalon::Sound> unknown(new strivalon::Sound("se999"));
    EXPECT_FALSE(unknown->play());
    EXPECT_FALSE(unknown->play(1, 2.0f));  // further arguments are ignored
    EXPECT_LT(clock.now() - before, kAtOnce);
    EXPECT_FALSE(sound.isMusicPaused());

    // A kept handle outlives the engine's shutdown and even the engine.
    strivalon::RefPtr<strivalon::Sound> hum(new strivalon::Sound("se019"));
    XactCueHandle kept = hum->play();
    ASSERT_TRUE(kept);
    XactCueHandle copy = kept;
    EXPECT_EQ(sound.muteAll(), c_XactSound::kOk);
    sound.playBgm("title.ogg");
    sound.fadeOutMusic(kLongFade);
    EXPECT_TRUE(sound.isMusicFading());
    before = clock.now();
    sound.Cleanup();
    EXPECT_LT(clock.now() - before, kAtOnce);
    // Nobody counts a fade down any more: waiting for it returns at once.
    EXPECT_FALSE(sound.isMusicFading());
    EXPECT_TRUE(sound.waitForMusicFade());
    EXPECT_LT(clock.now() - before, kAtOnce);
    EXPECT_FALSE(XactIsCuePlaying(copy));
    EXPECT_TRUE(XactDestroyCue(copy));
    EXPECT_FALSE(XactDestroyCue(kept));
    {
        c_XactSound local;
        local.setSoundDirectory(kDir + "/bank");
        ASSERT_EQ(local.initialise(), c_XactSound::kOk);
        kept = local.playSe(local.findSeCue("se019"), true);
        EXPECT_TRUE(local.isCuePlaying(kept));
    }
    EXPECT_FALSE(XactIsCuePlaying(kept));
    kept.reset();
}

// The main thread, the sound thread and the coin thread call the engine at once.
TEST(SoundStartup, ConcurrentCallersShareTheEngine) {
    c_XactSound& sound = c_XactSound::instance();
    sound.setSoundDirectory(soundfixture::makeBank(kDir + "/threads"));
    ASSERT_EQ(sound.initialise(), c_XactSound::kOk);
    std::atomic<bool> stop{false};
    std::atomic<int> coins{0};
    std::thread coin([&] {
        strivalon::RefPtr<strivalon::Sound> se001(new strivalon::Sound("se001"));
        while (!stop.load()) {
            se001->play();
            ++coins;
            sleepMs(2);
        }
    });
    std::thread gears([&] {
        strivalon::RefPtr<strivalon::Sound> gear(new strivalon::Sound("se031"));
        XactCueHandle h;
        for (int i = 0; !stop.load(); ++i) {
            if (!XactIsCuePlaying(h)) h = gear->play();
            XactSetCuePitch(h, static_cast<float>(i % 20));
            if (i % 7 == 0) gear->stop(h);
            sleepMs(1);
        }
    });
    for (int i = 0; i < 40; ++i) {
        sound.playBgm(i % 2 ? "title.ogg" : "stage1.ogg");
        sound.fadeOutMusic(30);
        sound.setSeVolume(i % 3 ? 0.5f : -1.0f);
        if (i % 5 == 0) sound.pauseAll();
        if (i % 5 == 2) sound.resumeAll();
        sound.isMusicPaused();
        sleepMs(10);
    }
    sound.resumeAll();
    // The sound thread counts the fade down; a held-up machine may take it
    // past waitForMusicFade's own bound, so only a hang fails here.
    EXPECT_TRUE(testsupport::waitFor([&] { return !sound.isMusicFading(); }));
    // the coin thread got its turns beside the others
    EXPECT_TRUE(testsupport::waitFor([&] { return coins.load() > 20; }));
    stop.store(true);
    coin.join();
    gears.join();
    EXPECT_GT(coins.load(), 20);
    sound.Cleanup();
}
