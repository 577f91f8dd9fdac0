/*
 * Covers the status texts and the system record's per-update states: the ranking result, the card
 * record and the play report. Update moves these states on, so the tests count calls to it instead
 * of measuring time.
 */
#include "tests/arcade/frontend/bookkeeping/fixture.h"

TEST_F(FrontEndTest, StatusTexts) {
    // The score loses its fraction and the last number follows as one digit, at most 9: 12345.75
    // with 3 gives 123453, and 10 with 12 gives 109.
    EXPECT_EQ(MakeStageStatusText({5, 12345.75, 3}), "stg=5/sc=123453");
    EXPECT_EQ(MakeStageStatusText({2, 10, 12}), "stg=2/sc=109");
    EXPECT_EQ(MakeStageStatusText(), "stg=0/sc=0") << "no Game";
    settings->course = 1;
    settings->inputType = 9;
    settings->coinsPerGroup = 1;
    settings->creditsPerGroup = 1;
    const struct { int difficulty; const char* name; } diffs[] = {
        {0, "LIGHT"}, {1, "NORMAL"}, {2, "HEAVY"}, {3, "EXCESS"}, {4, "?"}, {-1, "?"}};
    for (const auto& d : diffs) {
        settings->difficulty = d.difficulty;
        EXPECT_EQ(MakeModeStatusText(), std::string("mode=NORMAL/type=9/diff=") + d.name + "/coin=1/credit=1");
    }
    settings->course = 0;
    EXPECT_EQ(MakeModeStatusText().substr(0, 14), "mode=PRACTICE/");
}

namespace {
// A submission whose answer the test sets by hand: 2 is still waiting, 1 is success and a negative
// value is an error.
struct FixedSubmission : RankingSubmission {
    int result = 2;
    int GetResult() const override { return result; }
};
} // namespace

TEST_F(FrontEndTest, RankingResultShowsFor180Frames) {
    ArcadeSystem& sys = *GetArcadeSystem();
    // The test keeps its own reference, so it can change and reuse the submission after the system
    // has released it.
    auto m = std::make_shared<FixedSubmission>();
    sys.SetRankingSubmission(m);
    sys.Update();
    EXPECT_EQ(sys.rankingState, 1);
    m->result = 1;
    sys.Update();
    EXPECT_EQ(sys.rankingState, 2);
    EXPECT_FALSE(sys.rankingMessage) << "released once answered";
    // After 179 updates the result is still shown; the 180th takes the state back to 0.
    for (int i = 0; i < 179; ++i) sys.Update();
    EXPECT_EQ(sys.rankingState, 2);
    sys.Update();
    EXPECT_EQ(sys.rankingState, 0);
    m->result = -100;
    sys.SetRankingSubmission(m);
    sys.Update();
    EXPECT_EQ(sys.rankingState, -1);
}

TEST_F(FrontEndTest, WithoutCertifiedServiceTheCardRecordIsReset) {
    ArcadeSystem& sys = *GetArcadeSystem();
    sys.card.valid = true;
    sys.card.cardIdText = "0123456789abcdef";
    sys.Update();
    EXPECT_FALSE(sys.cardLoggedIn);
    EXPECT_FALSE(sys.card.valid);
    EXPECT_TRUE(sys.card.cardIdText.empty());
}

TEST_F(FrontEndTest, PlayEndIsReportedOnceAndClearsPlaying) {
    ArcadeSystem& sys = *GetArcadeSystem();
    sys.SetPlaying(true);
    sys.NotifyPlayStart();
    EXPECT_EQ(sys.serviceLink->openPlays, 1);
    sys.ReportPlayEnd();
    EXPECT_FALSE(sys.playing);
    EXPECT_EQ(sys.serviceLink->openPlays, 0);
    // A second report finds no play open, so the count stays at 0 and does not go negative.
    sys.ReportPlayEnd();
    EXPECT_EQ(sys.serviceLink->openPlays, 0);
}
