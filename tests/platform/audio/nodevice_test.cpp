/*
 * Checks that an audio engine with no output device reports NoDevice from open and then answers
 * lookups and play requests with neutral values. The OpenAL settings enter the environment during
 * static initialization, so they stand before the test creates an engine.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/audio/engine.h"
#include "tests/platform/audio/wavprobe.h"

using namespace platform::audio;

namespace {
// No output driver at all: OpenAL finds no device.
const std::string kDir = [] {
    std::string dir = wavprobe::removedOnSuccess(wavprobe::makeTempDir("audio-nodevice"));
    wavprobe::writeText(dir + "/alsoft.ini", "[general]\ndrivers = nosuchdriver\n");
    setenv("ALSOFT_CONF", (dir + "/alsoft.ini").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "nosuchdriver", 1);
    return dir;
}();
}  // namespace

TEST(EngineWithoutDevice, OpenFailsAndEveryRequestDoesNothing) {
    // The folder holds a real tone and manifest, so the failed open cannot be put down to absent
    // data.
    wavprobe::writeTone(kDir + "/a.wav", 440, 0.1, 0.5);
    wavprobe::writeText(kDir + "/manifest.txt", "soundbank 1\ncategory Se\neffect a file=a.wav category=Se\n");
    Engine e;
    EXPECT_EQ(e.open(kDir), Status::NoDevice);
    EXPECT_FALSE(e.isOpen());
    EXPECT_EQ(e.findCue(Bank::Effects, "a"), kInvalidIndex);
    EXPECT_EQ(e.play(Bank::Effects, 0, false), 0u);
    EXPECT_EQ(e.getCueState(1), unsigned(kCueStopped));
    e.doWork();
    e.close();
    EXPECT_EQ(e.open(kDir), Status::NoDevice);  // and again, without leaking state
}
