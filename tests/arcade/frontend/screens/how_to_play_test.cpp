/*
 * Feeds hand-built command scripts to HowToPlay through the global demo data and checks its state
 * frame by frame. A script is a run of pairs, command then value, and one Update() works through
 * the pairs until it meets a wait. Each test sets or frees the data before it makes its HowToPlay.
 */
#include "arcade/frontend/screens/how_to_play.h"

#include <string>

#include <gtest/gtest.h>

#include "arcade/frontend/demo_data.h"

namespace {

// Lays out 32 header bytes (8 letters, 24 zeros), then each word low byte first: 60 becomes 3C 00
// 00 00.
void setCommands(std::initializer_list<int32_t> words) {
    std::string s = "KVRWQZLA" + std::string(24, '\0');
    for (int32_t w : words)
        for (int i = 0; i < 4; ++i) s += char(uint32_t(w) >> (8 * i));
    SetDemoData(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

struct HowToPlayTest : ::testing::Test {
    void TearDown() override { FreeDemoData(); }
};

TEST_F(HowToPlayTest, WaitsAndLeverFollowTheScript) {
    // The wait of 60 covers updates 1 to 60, so the lever moves in update 61; the wait of 30
    // covers 61 to 90, and update 91 ends the script.
    setCommands({7, 0, 0, 60, 9, 1, 0, 30, 9, 0, -1, 0});
    HowToPlay h;
    h.Update();
    EXPECT_EQ(h.WindowFade(), 1) << "fading in";
    for (int i = 1; i < 60; ++i) h.Update();
    EXPECT_EQ(h.Lever(), 0) << "still waiting after 60 frames";
    EXPECT_EQ(h.WindowFade(), 3);
    h.Update();
    EXPECT_EQ(h.Lever(), 1) << "left";
    for (int i = 0; i < 29; ++i) h.Update();
    EXPECT_EQ(h.Lever(), 1);
    h.Update();
    EXPECT_EQ(h.Lever(), 0);
    EXPECT_EQ(h.RunState(), 3);
}

TEST_F(HowToPlayTest, CommandsWithoutWaitsActInOneFrame) {
    int32_t limit = 0;
    // Command 9 drives lever and buttons alike, by its value. The low half of the value of 22,
    // 0xFFF6, reads as -10.
    setCommands({9, 2, 9, 7, 9, 9, 6, 1, 12, 3, 22, (5 << 16) | 0xFFF6, 25, 900, 24, 1, 15, 0, 0, 5});
    HowToPlay h([&](int32_t n) { limit = n; });
    h.Update();
    EXPECT_EQ(h.Lever(), 4) << "value 2 is right, position 4";
    EXPECT_EQ(h.Buttons(), 0x3) << "A and B set";
    EXPECT_EQ(h.Caption(), 1);
    EXPECT_EQ(h.TextCell(0), 3);
    EXPECT_EQ(limit, 1800) << "never below the default";
    EXPECT_TRUE(h.Highlight());
    for (int i = 0; i < 10; ++i) h.Update();
    EXPECT_FLOAT_EQ(h.WindowX(), 35);
    EXPECT_FLOAT_EQ(h.WindowY(), 364) << "dy is signed";
}

TEST_F(HowToPlayTest, NoDataEndsAtOnceAndTheCaptionBlinks) {
    FreeDemoData();
    HowToPlay h;
    h.Update();
    EXPECT_EQ(h.RunState(), 3);
    EXPECT_EQ(h.WindowFade(), 0);
    int shown = 0;
    for (int i = 0; i < 119; ++i) {
        shown += h.CaptionShown();
        h.Update();
    }
    EXPECT_EQ(shown, 59);  // frames 1..59 of the first 120, then hidden
}

}  // namespace
