#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/frontend/screens/ranking_parts.h"

namespace {

enum : uint32_t { kUp = 0x01, kDown = 0x02, kLeft = 0x04, kRight = 0x08, kB1 = 0x10, kB2 = 0x20 };

class NameEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetScreenHost().playCue = [this](const char* name) { cues.push_back(name); };
    }
    void TearDown() override { GetScreenHost() = ScreenHost(); }

    // One press: a frame held, a frame released.
    void press(uint32_t b) {
        entry.UpdateWith(b);
        entry.UpdateWith(0);
    }
    // Selects letter c at the cursor from the letter shown there.
    void select(char c) {
        while (entry.Letter() != c) press(kDown);
    }
    void type(const std::string& text) {
        for (char c : text) {
            select(c);
            press(kB1);
        }
    }

    SceneNameEntry entry;
    std::vector<std::string> cues;
};

TEST_F(NameEntryTest, RefusedNameIsStoredAsTheReplacement) {
    type("ASS");
    EXPECT_EQ(3, entry.Cursor());
    press(kB1);   // on the end mark
    ASSERT_TRUE(entry.Finished());
    EXPECT_EQ("SUC", entry.GetName());
    EXPECT_STREQ("SUC", entry.RawName());
}

TEST_F(NameEntryTest, AnUnsetLastPositionIsDropped) {
    type("AS");
    press(kRight);   // the third position was never set: nothing entered there
    EXPECT_EQ(3, entry.Cursor());
    press(kB1);
    ASSERT_TRUE(entry.Finished());
    EXPECT_EQ("AS", entry.GetName());
}

TEST_F(NameEntryTest, ThreePressesGiveThreeLettersAndAFourthFinishes) {
    press(kB1);
    press(kB1);
    press(kB1);
    EXPECT_EQ(3, entry.Cursor());
    EXPECT_FALSE(entry.Finished());
    press(kB1);
    EXPECT_TRUE(entry.Finished());
    EXPECT_EQ("AAA", entry.GetName());
    EXPECT_EQ(std::vector<std::string>(4, "se003"), cues);
    // After finishing only the blink counter runs.
    press(kDown);
    EXPECT_EQ("AAA", entry.GetName());
    EXPECT_EQ(3, entry.FramesSinceFinished());   // the release of the fourth press, then two
}

TEST_F(NameEntryTest, HeldDirectionRepeatsAtThirtyThenEveryTen) {
    std::vector<int> steps;
    for (int f = 0; f < 61; ++f) {
        const int before = entry.LetterIndex();
        entry.UpdateWith(kDown);
        if (entry.LetterIndex() != before) steps.push_back(f);
    }
    EXPECT_EQ((std::vector<int>{0, 30, 40, 50, 60}), steps);
    // Up from A wraps to the last character (space), down from it to A.
    SceneNameEntry e;
    e.UpdateWith(kUp);
    EXPECT_EQ(' ', e.Letter());
    e.UpdateWith(0);
    e.UpdateWith(kDown);
    EXPECT_EQ('A', e.Letter());
}

TEST_F(NameEntryTest, OnlyOneDirectionActsUpFirst) {
    entry.UpdateWith(kUp | kDown | kRight);
    EXPECT_EQ(' ', entry.Letter());
    EXPECT_EQ(0, entry.Cursor());
}

TEST_F(NameEntryTest, EraseAndCursorMoves) {
    type("BC");   // cursor on position 2
    press(kLeft);  // enters nothing (position 2 unset), takes C back
    EXPECT_EQ(1, entry.Cursor());
    EXPECT_EQ('C', entry.Letter());
    press(kB2);   // erase: a space there
    EXPECT_EQ(' ', entry.Letter());
    EXPECT_EQ("B ", entry.GetName());
    EXPECT_EQ("se004", cues.back());
    // Right enters the set position it leaves; left is refused where the
    // position before holds nothing.
    SceneNameEntry fresh;
    fresh.UpdateWith(kRight);
    fresh.UpdateWith(0);
    fresh.UpdateWith(kRight);
    fresh.UpdateWith(0);
    EXPECT_EQ(2, fresh.Cursor());
    EXPECT_STREQ("A  ", fresh.RawName());
    fresh.UpdateWith(kLeft);
    EXPECT_EQ(2, fresh.Cursor());
}

TEST_F(NameEntryTest, EmptyNameAndTimeOutGiveTheReplacement) {
    SceneNameEntry e;
    e.UpdateWith(kB2);   // the first position a space
    e.Finish();
    EXPECT_EQ("SUC", e.GetName());
}

// A card's name preset: kept when the player only confirms it, and a
// character outside the alphabet becomes a space.
TEST_F(NameEntryTest, APresetNameIsKeptOrEdited) {
    entry.Preset("KAI");
    EXPECT_EQ('K', entry.Letter());
    press(kB1);
    press(kB1);
    press(kB1);
    press(kB1);
    EXPECT_TRUE(entry.Finished());
    EXPECT_EQ("KAI", entry.GetName());

    SceneNameEntry e;
    e.Preset("A?");
    EXPECT_STREQ("A  ", e.RawName());
    e.Finish();
    EXPECT_EQ("A ", e.GetName());
}

TEST(RefusedNames, FirstThreeCharactersCompared) {
    const struct {
        const char* name;
        bool refused;
    } cases[] = {{"SEX", true}, {"KKK", true}, {"ASS", true}, {"SI", true}, {"SI ", true}, {"XXX", true},
                 {"POA", true}, {"SIX", false}, {"AS", false}, {"SUC", false}, {"ABC", false}};
    for (const auto& c : cases) EXPECT_EQ(c.refused, IsRefusedName(c.name)) << c.name;
}

TEST(RankingParts, TimerShowsWholeSecondsAndCountsOnlyWhenShown) {
    SceneRankingParts::TimerObj t;
    EXPECT_EQ(3, t.TensDigit());   // 1800 frames: 30 s
    EXPECT_EQ(0, t.UnitsDigit());
    t.alpha = 0;
    for (int i = 0; i < 9; ++i) t.Update();
    EXPECT_EQ(SceneRankingParts::TimerObj::kFadingIn, t.state);
    EXPECT_EQ(1800, t.framesLeft);
    for (int i = 0; i < 2; ++i) t.Update();
    EXPECT_EQ(SceneRankingParts::TimerObj::kShown, t.state);
    t.framesLeft = 61;
    t.Update();
    EXPECT_EQ(1, t.UnitsDigit());
    t.Update();
    EXPECT_EQ(0, t.UnitsDigit());
    t.framesLeft = 6000;   // 100 s shows 9 tens
    EXPECT_EQ(9, t.TensDigit());
    t.framesLeft = 0;
    t.Update();
    EXPECT_EQ(0, t.framesLeft);
}

TEST(RankingParts, RowWaitsItsDelayThenMovesInThirtySteps) {
    SceneRankingParts::NameObj row;
    row.x = 0, row.y = 100;
    row.MoveTo(300, 100, 2);
    row.Update();
    row.Update();
    EXPECT_FLOAT_EQ(0, row.x);
    row.Update();
    EXPECT_FLOAT_EQ(10, row.x);
    for (int i = 0; i < 28; ++i) row.Update();
    EXPECT_TRUE(row.moving);
    row.Update();
    EXPECT_FLOAT_EQ(300, row.x);
    EXPECT_FALSE(row.moving);
    // Character cells of each kind's set.
    row.kind = SceneRankingParts::NameObj::kNormal;
    EXPECT_EQ(47, row.CharCell('A'));
    EXPECT_EQ(83, row.CharCell('9'));
    EXPECT_EQ(73, row.CharCell('_'));
    EXPECT_EQ(159, row.CharCell(' '));
    row.kind = SceneRankingParts::NameObj::kHighlighted;
    EXPECT_EQ(25, row.CharCell('Z'));
    EXPECT_EQ(26, row.CharCell('_'));
    row.kind = SceneRankingParts::NameObj::kEntryRow;
    EXPECT_EQ(122, row.CharCell('A'));
    EXPECT_EQ(101, row.CharCell('0'));
}

} // namespace
