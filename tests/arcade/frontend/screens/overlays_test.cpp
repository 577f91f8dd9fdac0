/*
 * Checks the overlays drawn over play, and the all-clear screen, by stepping their updates and
 * reading public state, without drawing anything. Most expectations are exact frame counts: a part
 * waits its delay, fades in, then holds or fades out. PlayPart and SceneAllClear each publish a
 * current instance, which has to be gone once the object is destroyed or released.
 */
#include <gtest/gtest.h>

#include "arcade/frontend/screens/scene_allclear.h"
#include "arcade/frontend/screens/scene_gamesub.h"

namespace {

using namespace SceneGameSub;

TEST(PlayPart, FlashRunsFivePeriodsAndTheHudFadesOut) {
    PlayPart part;
    EXPECT_EQ(&part, PlayPart::Instance());
    part.StartFlash(0);
    // Five periods of 60 frames. The value after update n is ((n - 1) % 60) / 60, so update 299
    // gives 58/60 and update 300 switches the flash off.
    EXPECT_EQ(300, part.flashes[0].length);
    part.Update();
    EXPECT_FLOAT_EQ(0, part.flashes[0].value);
    part.Update();
    EXPECT_FLOAT_EQ(1.0f / 60, part.flashes[0].value);
    for (int i = 2; i < 299; ++i) part.Update();
    EXPECT_TRUE(part.flashes[0].active);
    EXPECT_FLOAT_EQ(58.0f / 60, part.flashes[0].value);
    part.Update();
    EXPECT_FALSE(part.flashes[0].active);
    EXPECT_FLOAT_EQ(0, part.flashes[0].value);

    part.FadeOutHud();
    // Nine updates leave some alpha; by the eleventh it has to be exactly 0 and the fade state
    // steady again.
    for (int i = 0; i < 9; ++i) part.Update();
    EXPECT_GT(part.hudAlpha, 0);
    part.Update();
    part.Update();
    EXPECT_FLOAT_EQ(0, part.hudAlpha);
    EXPECT_EQ(PlayPart::kSteady, part.fadeState);
}

TEST(PlayPart, PointerClearedWithTheRecord) {
    { PlayPart part; }
    EXPECT_EQ(nullptr, PlayPart::Instance());
}

TEST(Warning, BossNamesPlainOrQuoted) {
    const struct {
        const char* text;
        int cell;
    } cases[] = {{"constructor", 2}, {"allocator", 3}, {"function", 4}, {"branch", 5}, {"iterator", 6},
                 {"thread", 7},      {"main", 8},      {"\"main\"", 8},   {"\"thread\"", 7}, {"boss", 2},
                 {"", 2},            {"\"", 2},        {nullptr, 2}};
    // Surrounding quotes are ignored, and an unknown, empty or null name, or a lone quote, falls
    // back to cell 2.
    for (const auto& c : cases) EXPECT_EQ(c.cell, Warning::BossNameCell(c.text)) << (c.text ? c.text : "null");
}

TEST(Warning, BannersStaggerAndTheFirstHolds) {
    Warning w;
    w.Reset();
    for (int i = 0; i < Warning::kBanners; ++i) EXPECT_EQ(25 + i, w.banners[i].delay);
    // Banner 0 stays up until FadeOut() is called; the banners checked after it leave by
    // themselves.
    EXPECT_FALSE(w.banners[0].fadeOutAfterShowing);
    EXPECT_TRUE(w.banners[7].fadeOutAfterShowing);
    EXPECT_TRUE(w.bossName.enabled);
    // The delays are 25 for banner 0 and 26 for banner 1, so after 38 updates both are past fading
    // in and only their next step differs.
    for (int f = 0; f < 38; ++f) w.Update();
    EXPECT_EQ(SubBase::kShown, w.banners[0].state);    // held at alpha 1
    EXPECT_FLOAT_EQ(1, w.banners[0].alpha);
    EXPECT_EQ(SubBase::kFadingOut, w.banners[1].state); // grows and vanishes
    for (int f = 0; f < 30; ++f) w.Update();
    EXPECT_FLOAT_EQ(0, w.banners[1].alpha);
    EXPECT_GT(w.banners[1].scale, 1.2f);
    // The name wipes in up to alpha 2 and holds.
    for (int f = 0; f < 20; ++f) w.Update();
    EXPECT_EQ(SubBase::kShown, w.bossName.state);
    EXPECT_FLOAT_EQ(2, w.bossName.alpha);
    w.FadeOut();
    EXPECT_EQ(SubBase::kFadingOut, w.banners[0].state);
    EXPECT_EQ(SubBase::kFadingOut, w.subtitle.state);
}

TEST(Result, DigitsPlacedCappedAndStaggered) {
    Result r;
    r.Start(1234567, 1234, 42);
    EXPECT_EQ(6, r.digits[0]);   // capped at 999999
    // A digit's cell is 4 plus the digit, so 9 is cell 13; the lower cells serve the labels.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(4 + 9, r.slots[2 + i].cell);
    // Six digits fill slots 2 to 7, and -1 marks a slot with nothing to draw.
    EXPECT_EQ(-1, r.slots[8].cell);
    // Centred on x: first digit at x + 8 - 8n.
    EXPECT_FLOAT_EQ(400 + 8 - 48, r.slots[2].part.x);
    EXPECT_FLOAT_EQ(300 - 22, r.slots[2].part.y);
    // Each digit starts 4 frames after the one before it: 56 for the first, 56 + 5 * 4 = 76 for
    // the sixth.
    EXPECT_EQ(56, r.slots[2].part.delay);
    EXPECT_EQ(76, r.slots[7].part.delay);
    // The score "1234" from slot 11.
    EXPECT_EQ(4, r.digits[1]);
    EXPECT_EQ(4 + 1, r.slots[11].cell);
    EXPECT_EQ(4 + 4, r.slots[14].cell);
    // The chain right-aligned: its last digit at x - 8.
    EXPECT_EQ(2, r.digits[2]);
    EXPECT_FLOAT_EQ(452 - 8, r.slots[21].part.x);
    EXPECT_EQ(92, r.slots[21].part.delay);
    // Labels.
    EXPECT_EQ(0, r.slots[0].cell);
    EXPECT_FLOAT_EQ(300 - 128, r.slots[0].part.y);
    EXPECT_EQ(3, r.slots[19].cell);
    EXPECT_EQ(80, r.slots[19].part.delay);
    // A second start clears what the first placed.
    r.Start(5, 5, 5);
    // The single digit 5 needs only slot 2, so slot 3, which held a 9, has to be empty again.
    EXPECT_EQ(-1, r.slots[3].cell);
}

TEST(AllClear, TextsOfTimeAndScore) {
    // Only the minutes are capped: 6000 s is 100 min 0 s and shows 99:00, while 5999 s still shows
    // 99:59.
    EXPECT_EQ("99:00", SceneAllClear::TimeText(6000));
    EXPECT_EQ("99:59", SceneAllClear::TimeText(99 * 60 + 59));
    EXPECT_EQ("01:05", SceneAllClear::TimeText(65));
    EXPECT_EQ("00001234", SceneAllClear::ScoreText(1234));
    // A negative score shows as zero.
    EXPECT_EQ("00000000", SceneAllClear::ScoreText(-5));
}

TEST(AllClear, SlidesInHoldsFadesOutAndCloses) {
    AllClearRequest req;
    req.form = SceneAllClear::kFormAllClear;
    SceneAllClear* p = SceneAllClear::Create(nullptr, req);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(p, SceneAllClear::GetInstance());
    // The offset is n * n * n / 360 with n running from 60 down to 0, so it starts at 216000 / 360
    // = 600 and slows towards its place.
    EXPECT_FLOAT_EQ(600, p->OffsetY());
    p->update();   // state 1 -> 2
    p->update();
    EXPECT_FLOAT_EQ(59.0f * 59 * 59 / 360, p->OffsetY());
    for (int i = 0; i < 59; ++i) p->update();
    EXPECT_EQ(3, p->State());
    EXPECT_FLOAT_EQ(0, p->OffsetY());
    // 1 + 1 + 59 updates have run by now; the frames of the slide count towards the 300 before the
    // fade.
    int frames = 61;
    while (!p->FadingOut()) p->update(), ++frames;
    EXPECT_EQ(300, frames);
    for (int i = 0; i < 90; ++i) p->update();
    EXPECT_EQ(5, p->State());
    EXPECT_FLOAT_EQ(0, p->Alpha());
    p->update();
    p->release();
    EXPECT_EQ(nullptr, SceneAllClear::GetInstance());
}

TEST(AllClear, ShortHoldFadesWhileSliding) {
    AllClearRequest req;
    req.showFrames = 30;
    SceneAllClear* p = SceneAllClear::Create(nullptr, req);
    // The slide takes 61 updates, so a fade that starts at update 30 finds the offset still above
    // 0.
    for (int i = 0; i < 30; ++i) p->update();
    EXPECT_TRUE(p->FadingOut());
    EXPECT_EQ(4, p->State());
    EXPECT_GT(p->OffsetY(), 0);
    p->release();
}

} // namespace
