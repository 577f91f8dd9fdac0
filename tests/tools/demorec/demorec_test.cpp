// demorec: the build's attract replay is what the recorder makes from the
// repo's script, byte for byte; "aim" becomes up or down and nothing else;
// scripts it cannot record fail with the reason and leave no file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/frame/input/inputclient.h"
#include "game/frame/input/replay.h"
#include "tests/support/files.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

const std::string kBin = std::string(STRIVALON_BINARY_DIR) + "/bin/";

// Exit status and what the program printed, both streams.
int run(const std::string& cmd, std::string& out) {
    // Reads until the program closes its output and only then calls pclose, which waits for it and
    // gives its status. The result is -1 when the command could not be started or did not exit
    // normally, which matches none of the exit codes expected below.
    out.clear();
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The input words of session 0, one for each frame.
std::vector<uint16_t> words(const std::string& path) {
    strivalon::ReplayHeader h;
    std::shared_ptr<strivalon::InputClientReplay> c = strivalon::openReplay(path, h);
    return c->getSession(0)->stream->getWords();
}

TEST(Demorec, TheBuiltReplayIsTheRecordingOfTheScript) {
    std::string out;
    ASSERT_EQ(run(kBin + "demorec " + STRIVALON_SOURCE_DIR + "/assets/demo/demo_stg1.txt again.dat", out), 0) << out;
    // The fourth scene starts at frame 10624, so the three scenes before it take 10623 frames.
    EXPECT_NE(out.find("scene 4 from frame 10624"), std::string::npos) << out;
    const std::string built = readFile(std::string(STRIVALON_BINARY_DIR) + "/game/record/demo_stg1.dat");
    // Must come before the comparison: two files that could not be read would both be empty and
    // count as equal.
    ASSERT_FALSE(built.empty());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary files.
    EXPECT_TRUE(readFile("again.dat") == built) << "the same bytes at every build";
    std::remove("again.dat");
}

TEST(Demorec, AimSteersUpOrDownOnlyInItsFrames) {
    // The counts give 100 + 200 + 50 = 350 frames. The first button is bit 0x10, the second 0x20
    // and right is 0x08; aim may add 0x01 or 0x02 to frames 100 to 299.
    writeFile("aim.txt", "stage 0\nsession a\nb0*100 aim+b1*200 right*50\n");
    std::string out;
    ASSERT_EQ(run(kBin + "demorec aim.txt aim.dat", out), 0) << out;
    const std::vector<uint16_t> w = words("aim.dat");
    ASSERT_EQ(w.size(), 350u);
    size_t steered = 0;
    for (size_t f = 0; f < w.size(); ++f) {
        const uint16_t fixed = f < 100 ? 0x10 : f < 300 ? 0x20 : 0x08;
        const uint16_t moves = w[f] & 0x0F;
        // Masks out the two bits aim may set, so what remains must be exactly the script's own
        // buttons: 0x21 and 0x22 both give 0x20.
        ASSERT_EQ(w[f] & ~0x03, fixed) << "frame " << f;
        if (f < 100 || f >= 300) continue;
        // Both bits together would be up and down at once. Neither is allowed, as the ship may
        // already be level with its target.
        EXPECT_NE(moves, 0x03) << "frame " << f;
        if (moves) ++steered;
    }
    EXPECT_GT(steered, 20u) << "the ship went after the first enemies";
    std::remove("aim.dat");
}

TEST(Demorec, RefusesWhatItCannotRecord) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"session a\nsession b\nnone*10\n", "one session with its words"},
        {"session a\n", "one session with its words"},
        {"session a\nnone sideways*3\n", "bad.txt:2: bad word sideways"},
        {"stage 9\nsession a\nnone\n", "no start stage 9"},
        {"mode x\nsession a\nnone\n", "bad.txt:1: bad number for mode"},
    };
    // Each script has one fault and must end with exit status 1 and its message. Messages about a
    // word or a number also name the line, counted from 1. All cases share bad.dat, so a file left
    // by one would fail the following ones too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        writeFile("bad.txt", c.script);
        std::string out;
        EXPECT_EQ(run(kBin + "demorec bad.txt bad.dat", out), 1);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_TRUE(readFile("bad.dat").empty()) << "no file";
    }
    std::string out;
    EXPECT_EQ(run(kBin + "demorec missing.txt bad.dat", out), 1);
    EXPECT_NE(out.find("cannot read missing.txt"), std::string::npos) << out;
    // Too few arguments give status 2, apart from the 1 of a script that cannot be recorded.
    EXPECT_EQ(run(kBin + "demorec one", out), 2);
    // The plain writer has no play to aim in.
    writeFile("aim.txt", "session a\naim*3\n");
    EXPECT_EQ(run(kBin + "replaytool write aim.txt bad.dat", out), 1);
    EXPECT_NE(out.find("bad word aim"), std::string::npos) << out;
}

} // namespace
