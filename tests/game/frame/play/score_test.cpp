/*
 * Checks the scoring rules and the order in which a course moves through its stages. The score
 * tests feed GameScore frame numbers by hand, so chain timing needs no running game. The course
 * tests call nextStage repeatedly against a Host that logs each callback and keeps the clear flags
 * in memory, then compare log, position and flags.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/frame/config/clearflag.h"
#include "game/frame/play/course.h"
#include "game/frame/play/score.h"

using namespace strivalon;

TEST(Score, ChainMultipliesAndBossModeFreezes)
{
    GameScore s;
    s.addHitCount(50, 10);
    s.addScore(100.0f);
    // With a chain of 50, 100 points count as 101, for the total and the stage alike.
    EXPECT_FLOAT_EQ(s.totalScore, 101.0f);
    EXPECT_FLOAT_EQ(s.stageScore, 101.0f);

    s.bossMode = true;
    s.addScore(100.0f);
    s.addHitCount(7, 20);
    EXPECT_FLOAT_EQ(s.totalScore, 101.0f);
    EXPECT_EQ(s.hitChain, 50);
    // Still the deadline of the hit at frame 10, 10 + 480. Had boss mode let the hit at frame 20
    // through, it would be 500.
    EXPECT_EQ(s.chainDeadline, 490u);

    s.bossMode = false;
    // Clears the stage score and the longest chain, while the total carries over to the next
    // stage.
    s.resetStage();
    EXPECT_EQ(s.stageScore, 0.0f);
    EXPECT_EQ(s.maxHitChain, 0);
    EXPECT_FLOAT_EQ(s.totalScore, 101.0f);
}

TEST(Score, ChainLastsThrough1479AndClearsAt1480)
{
    GameScore s;
    s.addHitCount(3, 1000);
    // Hits add up, 3 + 2 = 5, and the deadline is 1000 + 480 = 1480, the first frame on which the
    // chain is gone.
    s.addHitCount(2, 1000);
    EXPECT_EQ(s.maxHitChain, 5);
    for (uint32_t f = 1001; f <= 1479; ++f) {
        s.updateChain(f);
        ASSERT_EQ(s.hitChain, 5) << f;
    }
    EXPECT_EQ(s.chainFramesLeft(1240), 240u);
    s.updateChain(1480);
    EXPECT_EQ(s.hitChain, 0);
    EXPECT_EQ(s.maxHitChain, 5);
}

TEST(Score, ShownValueEndsInTheContinueCount)
{
    GameScore s;
    s.totalScore = 1234.9f;
    for (int c : {0, 3, 9, 12}) {
        s.continueCount = c;
        // The fraction is dropped, not rounded: 1234.9 gives 1234, times ten is 12340. The last
        // digit holds the continues and stops at 9, so 12 continues also show 12349.
        EXPECT_EQ(s.displayValue(), 12340 + std::min(c, 9)) << c;
    }
    // continueCount is still 12 from the loop's last pass.
    EXPECT_EQ(stageStatusText(3, s), "stg=3/sc=12349");
}

namespace {

class Flags : public IClearFlag {
public:
    // Hands out a pointer into words, so the tests see the course's changes directly. Modes
    // outside 0 to 4 give null.
    uint32_t* getFlag(int mode) override { return mode >= 0 && mode < 5 ? &words[mode] : nullptr; }
    bool save() override { ++saves; return true; }
    void load() override {}
    uint32_t words[5] = {};
    int saves = 0;
};

class Host : public ICourseHost {
public:
    bool isReplay() override { return replay; }
    IClearFlag* getClearFlag() override { return &flags; }
    void resetScrollState() override { log.push_back("scroll"); }
    void returnToTitle() override { log.push_back("title"); }
    void createStage(int32_t p) override { log.push_back(courseStageName(p)); }
    void reportPlayEnd(const std::string& s) override { log.push_back("end " + s); }
    void openEnding() override { log.push_back("ending"); }
    bool replay = false;
    Flags flags;
    std::vector<std::string> log;
};

// Events after the scroll reset of each nextStage, from position 1 on.
std::vector<std::string> runCourse(int32_t setting, int steps, CourseState& c, Host& h)
{
    GameScore s;
    std::vector<std::string> events;
    for (int i = 0; i < steps; ++i) {
        h.log.clear();
        nextStage(c, s, h, setting);
        EXPECT_EQ(h.log.at(0), "scroll");
        // Read after the step, so the global entry must match the position just moved to, not the
        // one left.
        EXPECT_EQ(currentDifficulty, difficultyEntry(setting, c.position));
        for (size_t k = 1; k < h.log.size(); ++k) events.push_back(h.log[k]);
    }
    return events;
}

} // namespace

TEST(Course, BothCoursesInOrder)
{
    struct Case {
        int32_t setting;
        int steps;
        std::vector<std::string> events;
        int32_t finalPosition;
    };
    // A step normally logs one event and moves one position on. The last step of a finished course
    // logs two, the end report and the ending, and leaves the position, so setting 1 needs 8 steps
    // to go from 1 to 8.
    const Case cases[] = {
        {1, 8,
         {"stage02", "stage2", "stage04", "stage3", "stage4", "stage5", "clear_demo", "end stg=8/sc=0", "ending"},
         8},
        {2, 3, {"stage02", "stage2", "stage04"}, 4},
        {0, 3, {"stage02", "stage2", "end stg=3/sc=0", "ending"}, 3},
    };
    for (const Case& k : cases) {
        CourseState c;
        Host h;
        EXPECT_EQ(runCourse(k.setting, k.steps, c, h), k.events) << "setting " << k.setting;
        EXPECT_EQ(c.position, k.finalPosition);
    }
    EXPECT_EQ(difficultyEntry(0, 3)[3], 75.0f);
    EXPECT_EQ(difficultyEntry(1, 8)[4], 20.0f);
    // One past the course's last position has no entry.
    EXPECT_EQ(difficultyEntry(1, 9), nullptr);
}

TEST(Course, ClearFlagsOnlyOutsideReplaysAndSingleStageReturnsToTitle)
{
    CourseState c;
    c.level = 2;
    Host h;
    runCourse(1, 2, c, h);
    // Position p sets bit p - 1 in the word picked by level, and each step saves once.
    EXPECT_EQ(h.flags.words[2], 0x3u);   // positions 1 and 2
    EXPECT_EQ(h.flags.saves, 2);

    Host replay;
    replay.replay = true;
    CourseState r;
    runCourse(1, 3, r, replay);
    EXPECT_EQ(replay.flags.words[1], 0u);
    EXPECT_EQ(replay.flags.saves, 0);

    // A play of stage 4 alone: its flag bit and difficulty entry follow the
    // position it was started at, and it ends on the title.
    CourseState one;
    // Both fields are set to 4: the play starts there and, unlike a full course, ends after that
    // one stage.
    one.startStage = one.position = 4;
    Host single;
    EXPECT_EQ(runCourse(1, 1, one, single), std::vector<std::string>{"title"});
    EXPECT_EQ(one.position, 4);
    EXPECT_EQ(single.flags.words[1], 1u << 3);
}
