// The generated sound set of the run directory holds every cue the game plays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "game/frame/sound/xactsound.h"
#include "tests/platform/audio/wavprobe.h"

namespace {
const std::string kSoundDir = std::string(STRIVALON_BINARY_DIR) + "/game/resource/arcade/sound/";
// Set during static initialisation, before a test body runs, so OpenAL Soft already has its null
// driver chosen when initialise() is called and no sound device is needed.
const std::string kDir = [] {
    std::string dir = wavprobe::removedOnSuccess(wavprobe::makeTempDir("soundset"));
    wavprobe::writeText(dir + "/alsoft.ini", "[general]\ndrivers = null\n");
    setenv("ALSOFT_CONF", (dir + "/alsoft.ini").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    return dir;
}();

// Gives 39 names: 6 explosions, 5 named cues, and se001 to se032 without se007 to se010 (32 - 4 =
// 28).
std::vector<std::string> effectNames() {
    std::vector<std::string> n;
    for (int i = 1; i <= 6; ++i) n.push_back("explosion" + std::to_string(i));
    n.insert(n.end(), {"lock", "warning", "charge1", "charge2", "charge3"});
    char buf[8];
    for (int i = 1; i <= 32; ++i) {
        if (i > 6 && i < 11) continue;
        std::snprintf(buf, sizeof buf, "se%03d", i);
        n.push_back(buf);
    }
    return n;
}
}  // namespace

TEST(SoundSet, EveryCueLoadsAndTheKeptOnesLoopSeamlessly) {
    c_XactSound sound;
    sound.setSoundDirectory(kSoundDir);
    ASSERT_EQ(sound.initialise(), c_XactSound::kOk) << "sound set missing in " << kSoundDir;

    const std::set<std::string> loops = {"se011", "se019", "se031", "se032"};
    auto names = effectNames();
    ASSERT_EQ(names.size(), 39u);
    for (const auto& name : names) {
        std::uint16_t idx = sound.findSeCue(name);
        ASSERT_NE(idx, platform::audio::kInvalidIndex) << name;
        platform::audio::WaveInfo w;
        ASSERT_TRUE(sound.getSeWaveInfo(idx, w));
        EXPECT_GT(w.durationSamples, 500u) << name;
        // Fails both ways: for a listed cue without a loop and for a loop on an unlisted cue.
        EXPECT_EQ(w.loopLength > 0, loops.count(name) == 1) << name;
        if (w.loopLength == 0) continue;

        // At the loop's end the wave goes on as it does at the loop's start.
        wavprobe::Recording r;
        ASSERT_TRUE(r.load(kSoundDir + "se/" + name + ".wav"));
        const auto& p = r.pcm;
        // The loop is samples s to e - 1, so e may equal the sample count.
        std::size_t s = w.loopStart, e = w.loopStart + w.loopLength;
        ASSERT_LE(e, p.size());
        // The largest jump between neighbours inside the loop is the measure for the seam from p[e
        // - 1] back to p[s]: with a largest step of 0.02, a seam of up to 0.0202 passes.
        double step = 0.0;
        for (std::size_t i = s + 1; i < e; ++i) step = std::max(step, double(std::fabs(p[i] - p[i - 1])));
        EXPECT_LE(std::fabs(p[s] - p[e - 1]), step * 1.01) << name;
    }

    // "Pitch" moves the gears; every music cue starts.
    XactCueHandle gear = sound.playSe(sound.findSeCue("se031"), true);
    // The handle must still be held here, as a kept cue stops when its last holder lets go.
    EXPECT_TRUE(sound.setCuePitch(gear, 15.0f));
    EXPECT_TRUE(sound.isCuePlaying(gear));
    for (const char* m : {"title.ogg", "stage1.ogg", "stage2.ogg", "stage3.ogg", "stage4.ogg", "stage5.ogg",
                          "stage6.ogg", "stage7.ogg", "boss1.ogg", "boss2.ogg"}) {
        sound.playBgm(m);
        // Pausing is the probe for a started cue; the resume below clears it before the next one.
        sound.pauseAll();
        EXPECT_TRUE(sound.isMusicPaused()) << m << " did not start";
        sound.resumeAll();
    }
    sound.Cleanup();
}
