// Golden values of the layout player: compiled layouts evaluated at chosen frames.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/arcade/frontend/layout/layout_fixture.h"

namespace {

// A visible rect with no transform. It ends with a newline so that callers can append key lines.
const char* kRect = "form rect\nrect -10 -20 30 40\nsprite 0 show 3\n";

// One interpolation mode with the x expected at frame 5, halfway between keys at 0 and 10. extra
// is pasted straight after the first key, so it needs its own leading space.
struct CurveCase {
    const char* mode;
    const char* extra;  // options of the first key
    float at5;
};

TEST(LayoutPlayer, TranslationKeysInterpolateByTheEarlierKey)
{
    // x runs from 0 to 100. A step key holds 0 and a linear one gives 50. With plain curve both
    // tangents are 50 and cancel out at the middle, which gives 50 again; only unequal tangents,
    // as in the last case, move the result.
    const CurveCase cases[] = {
        {"step", "", 0.0f},
        {"linear", "", 50.0f},
        {"curve", "", 50.0f},
        // m0 = 0.5 * 0.5 * 100, m1 = 0.5 * 100: 50 + 0.125 * (25 - 50)
        {"curve", " tout 0.5", 46.875f},
    };
    for (const CurveCase& c : cases) {
        // y runs to -100, so it must mirror x. z goes from 7 to 9, which would show 8 at frame 5
        // if it were interpolated.
        PlayedLayout p(oneNode(std::string(kRect) + "translate 0 " + c.mode + " 0 0 7" + c.extra +
                               "\ntranslate 10 step 100 -100 9\n"));
        p.at(5);
        const ly::LYPRIM* prim = p.prim("n");
        ASSERT_NE(prim, nullptr);
        EXPECT_FLOAT_EQ(prim->translation[0], c.at5) << c.mode << c.extra;
        EXPECT_FLOAT_EQ(prim->translation[1], -c.at5) << c.mode << c.extra;
        // z is the earlier key's
        EXPECT_FLOAT_EQ(prim->translation[2], 7.0f) << c.mode;
        p.at(10);
        EXPECT_FLOAT_EQ(p.prim("n")->translation[0], 100.0f);
        p.at(90);  // after the last key: the last key
        EXPECT_FLOAT_EQ(p.prim("n")->translation[0], 100.0f);
    }
}

TEST(LayoutPlayer, RectCornersAreTopLeftTopRightBottomLeftBottomRight)
{
    // Half a pixel is taken off each corner after the transform: left is 100 - 10 - 0.5 = 89.5,
    // top is 50 - 20 - 0.5 = 29.5, right is 129.5 and bottom is 89.5.
    PlayedLayout p(oneNode("form rect\nrect -10 -20 30 40\nuvrect 0 0.25 1 0.75\ntranslate 0 step 100 50\n"
                           "corner 0 colour 0 linear 10 20 30 40\ncorner 1 colour 0 linear 50 60 70 80\n"
                           "corner 1 colour 10 linear 150 160 170 180\nsprite 0 show 3\n"));
    p.at(5);
    const ly::LYPRIM* q = p.prim("n");
    ASSERT_NE(q, nullptr);
    const float want[4][4] = {{89.5f, 29.5f, 0, 0.25f}, {129.5f, 29.5f, 1, 0.25f}, {89.5f, 89.5f, 0, 0.75f}, {129.5f, 89.5f, 1, 0.75f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q->corners[i].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(q->corners[i].y, want[i][1]) << i;
        EXPECT_FLOAT_EQ(q->corners[i].u, want[i][2]) << i;
        EXPECT_FLOAT_EQ(q->corners[i].v, want[i][3]) << i;
    }
    // corner 1 takes the second keyed colour (linear per byte); 2 and 3 the first
    EXPECT_EQ(q->corners[1].r, 100);
    // Halfway from 80 to 180.
    EXPECT_EQ(q->corners[1].a, 130);
    EXPECT_EQ(q->corners[0].g, 20);
    EXPECT_EQ(q->corners[2].b, 30);
    EXPECT_EQ(q->corners[3].a, 40);
    // The primitive's own alpha follows the first keyed colour, 40, and not corner 1's 130.
    EXPECT_EQ(q->alpha, 40);
    EXPECT_EQ(q->texIndex, -1);  // untextured
}

TEST(LayoutPlayer, QuadCornersFollowTheirOwnCurvesAndSameColourCopiesCornerZero)
{
    std::string body = "form quad\nrect 0 0 10 10\nsprite 0 show 3\n"
                       "corner 3 pos 0 curve 10 10 0\ncorner 3 pos 10 step 20 30 0\n"
                       "corner 0 colour 0 linear 0 0 0 0\ncorner 0 colour 10 linear 200 100 50 255\n"
                       "corner 1 colour 0 linear 1 2 3 4\n";
    PlayedLayout p(oneNode(body));
    p.at(5);
    const ly::LYPRIM* q = p.prim("n");
    ASSERT_NE(q, nullptr);
    // Corner keys are positions and not offsets from the rect: halfway from (10, 10) to (20, 30)
    // is (15, 20), less the half pixel. Corner 1 has no position key and stays at the rect's (10,
    // 0).
    EXPECT_FLOAT_EQ(q->corners[3].x, 15.0f - 0.5f);
    EXPECT_FLOAT_EQ(q->corners[3].y, 20.0f - 0.5f);
    EXPECT_FLOAT_EQ(q->corners[1].x, 10.0f - 0.5f);
    EXPECT_EQ(q->corners[0].r, 100);
    EXPECT_EQ(q->corners[0].a, 127);  // 127.5 truncated
    EXPECT_EQ(q->corners[1].r, 1);
    // With samecolour, corner 1's own key of 1 2 3 4 is ignored and all corners show corner 0's
    // colour.
    PlayedLayout same(oneNode(body + "samecolour\n"));
    same.at(5);
    EXPECT_EQ(same.prim("n")->corners[1].r, 100);
    EXPECT_EQ(same.prim("n")->corners[3].a, 127);
}

TEST(LayoutPlayer, RotationAboutThePivotAndQuaternionSlerp)
{
    // The rect has no size, so all four corners lie on (10, 0) and corner 0 alone shows where the
    // point goes.
    PlayedLayout z(oneNode("form rect\nrect 10 0 10 0\nrotate 0 linear 0\nrotate 10 step 180\npivot 0 step 5 0\n"
                           "sprite 0 show 3\n"));
    z.at(5);  // 90 degrees about (5, 0): (10, 0) goes to (5, 5)
    EXPECT_NEAR(z.prim("n")->corners[0].x, 5.0f - 0.5f, 1e-5f);
    EXPECT_NEAR(z.prim("n")->corners[0].y, 5.0f - 0.5f, 1e-5f);
    EXPECT_FALSE(z.prim("n")->quaternion);

    // identity to 90 degrees about Z, halfway: 45 degrees
    const float s = std::sqrt(0.5f);
    // (0, 0, s, s) is the unit quaternion of 90 degrees about Z, since it stores the sine and
    // cosine of half the angle.
    PlayedLayout q(oneNode("form rect\nrect 10 0 10 0\nquat 0 linear 0 0 0 1\nquat 10 step 0 0 " + std::to_string(s) +
                           " " + std::to_string(s) + "\nsprite 0 show 3\n"));
    q.at(5);
    const ly::LYPRIM* p = q.prim("n");
    EXPECT_TRUE(p->quaternion);
    // the stored matrix form: m1 = 2(xy - zw) is the row 1 of column 0
    const float c = std::cos(0.3926991f), sn = std::sin(0.3926991f);
    // Halfway is a turn of 45 degrees, so z and w are the sine and cosine of 22.5 degrees,
    // 0.3926991 radians.
    EXPECT_NEAR(p->rotation[2], sn, 1e-5f);
    EXPECT_NEAR(p->rotation[3], c, 1e-5f);
    EXPECT_NEAR(p->corners[0].x, 10.0f * std::cos(0.7853982f) - 0.5f, 1e-4f);
    // Adds the half pixel back and compares the distance from the axis, 10 * sin 45 = 7.07.
    EXPECT_NEAR(std::fabs(p->corners[0].y + 0.5f), 10.0f * std::sin(0.7853982f), 1e-4f);
}

TEST(LayoutPlayer, ScaleAboutThePivot)
{
    PlayedLayout p(oneNode("form rect\nrect 0 0 10 10\nscale 0 step 2 3\npivot 0 step 10 10\nsprite 0 show 3\n"));
    // No at() is needed, because the constructor has already evaluated frame 0. The corner at 0
    // moves to 10 + (0 - 10) * 2 = -10 in x and 10 + (0 - 10) * 3 = -20 in y, while corner 3 lies
    // on the pivot and stays.
    const ly::LYPRIM* q = p.prim("n");
    EXPECT_FLOAT_EQ(q->corners[0].x, -10.0f - 0.5f);
    EXPECT_FLOAT_EQ(q->corners[0].y, -20.0f - 0.5f);
    EXPECT_FLOAT_EQ(q->corners[3].x, 10.0f - 0.5f);
    EXPECT_FLOAT_EQ(q->corners[3].y, 10.0f - 0.5f);
}

TEST(LayoutPlayer, SpriteKeysGiveTheShowWindowTextureAndBlend)
{
    // In a show value, 1 shows the node on the side before the key and 2 on the side after it; the
    // key's own frame is shown even with 0. So 2 at 10 and 1 at 20 show frames 10 to 20, and 1 at
    // 10 with 2 at 20 hide what lies between. Without keys the node never shows.
    struct Case {
        const char* keys;
        bool at[5];  // frames 5, 10, 15, 20, 25
    } cases[] = {
        {"sprite 10 show 2 tex 1 blend 1\nsprite 20 show 1 tex 1 blend 1\n", {false, true, true, true, false}},
        {"sprite 10 show 1\nsprite 20 show 2\n", {true, true, false, true, true}},
        {"sprite 10 show 0\nsprite 20 show 0\n", {false, true, false, true, false}},
        {"", {false, false, false, false, false}},
    };
    const int frames[5] = {5, 10, 15, 20, 25};
    for (const Case& c : cases) {
        PlayedLayout p(oneNode(std::string("form rect\nrect 0 0 1 1\ntex 3\nblend 2\n") + c.keys, 100, "textured"));
        for (int i = 0; i < 5; ++i) {
            p.at(float(frames[i]));
            EXPECT_EQ(p.visible("n"), c.at[i]) << c.keys << " frame " << frames[i];
            const ly::LYPRIM* q = p.prim("n");
            if (c.at[i]) {
                // While shown, the texture comes from the sprite key, and a key without one means
                // 0, not the node's own 3.
                EXPECT_EQ(q->texIndex, std::string(c.keys).find("tex 1") != std::string::npos ? 1 : 0);
            } else {
                EXPECT_EQ(q->texIndex, 3);  // the part block's
                EXPECT_EQ(q->flags & ly::kPrimBlendMask, 2u);
            }
        }
    }
    PlayedLayout t(oneNode("form rect\nrect 0 0 1 1\nsprite 0 show 3 tex 1 blend 1 text \"HELLO\"\n", 100, "textured"));
    EXPECT_STREQ(t.prim("n")->text, "HELLO");
    EXPECT_EQ(t.prim("n")->flags & ly::kPrimBlendMask, 1u);
    // below version 2 a key always uses texture 0 and alpha blending
    std::string v1 = oneNode("form rect\nrect 0 0 1 1\nsprite 0 show 3 tex 1 blend 1\n", 100, "textured");
    // Both strings are nine characters long, so only the version number changes and the same keys
    // are read by the older rule.
    v1.replace(v1.find("version 7"), 9, "version 1");
    PlayedLayout old(v1);
    EXPECT_EQ(old.prim("n")->texIndex, 0);
    EXPECT_EQ(old.prim("n")->flags & ly::kPrimBlendMask, 0u);
    EXPECT_TRUE(old.visible("n"));
}

TEST(LayoutPlayer, ForwardSceneShowsItsLastFrameThenEnds)
{
    PlayedLayout p(oneNode(kRect, 10));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(p.step());
    EXPECT_FLOAT_EQ(p.play().current, 10.0f);  // frame L is reached
    EXPECT_FALSE(p.step());                     // and the next step ends the scene
    // The end of the scene returns the root item as well, so the whole pool is free again.
    EXPECT_EQ(ly::lyMainFreeItems(p.m.get()), ly::kPoolItems);
}

TEST(LayoutPlayer, BackwardPlayEndsOnReachingTheFirstFrame)
{
    PlayedLayout p(oneNode(kRect, 10));
    p.play().current = 3;
    p.play().flags |= ly::kPlayBackwards;
    EXPECT_TRUE(p.step());
    EXPECT_TRUE(p.step());
    EXPECT_FLOAT_EQ(p.play().current, 1.0f);
    // The frames run 3, 2, 1, and the step that would reach 0 ends the scene. Unlike frame L in
    // forward play, frame 0 gets no update of its own.
    EXPECT_FALSE(p.step());
}

TEST(LayoutPlayer, LoopAndClampFlagsWrapOrHold)
{
    PlayedLayout loop(oneNode(kRect, 10));
    loop.play().flags |= ly::kPlayLoop;
    loop.play().current = 10;
    EXPECT_TRUE(loop.step());
    // A step past the end restarts at 0; the surplus is dropped, so 11 does not become 1. The flag
    // tells that the end was passed.
    EXPECT_FLOAT_EQ(loop.play().current, 0.0f);
    EXPECT_TRUE(loop.play().flags & ly::kPlayRangeEnd);
    PlayedLayout clamp(oneNode(kRect, 10));
    // Clamp wins over loop: the frame stays on 10 and the scene remains alive.
    clamp.play().flags |= ly::kPlayLoop | ly::kPlayClamp;
    clamp.play().current = 10;
    EXPECT_TRUE(clamp.step());
    EXPECT_FLOAT_EQ(clamp.play().current, 10.0f);
}

TEST(LayoutPlayer, PauseHoldsTheFrameAndASetFrameShowsOnTheNextUpdate)
{
    PlayedLayout p(oneNode("form rect\nrect 0 0 1 1\ntranslate 0 linear 0 0\ntranslate 100 step 100 0\nsprite 0 show 3\n"));
    p.step();
    p.step();
    // 1 pauses. The frame stops moving but the tree is still evaluated, so a frame written by hand
    // shows on the next step without advancing. As x equals the frame number, 40 must appear in
    // both.
    p.play().control = 1;
    p.step();
    EXPECT_FLOAT_EQ(p.play().current, 2.0f);
    p.play().current = 40;
    p.step();
    EXPECT_FLOAT_EQ(p.prim("n")->translation[0], 40.0f);
    EXPECT_FLOAT_EQ(p.play().current, 40.0f);
    p.play().control = 2;  // stop now: the scene ends
    EXPECT_FALSE(p.step());
}

// Events fire on the frame the scene stands at; the end marker takes a jump
// over at the next step.
TEST(LayoutPlayer, JumpStopAndBranchEvents)
{
    // Builds two scenes: index 0 with number 0, which holds the events, and index 1 with number 7.
    // A branch event names its target by number, a start event by index.
    auto scene = [](const std::string& events, int length = 50) {
        return "ldt version 7\nscene length " + std::to_string(length) + " number 0 {\n node events \"ev\" {\n" + events +
               "\n }\n node untextured \"n\" {\n range 0 " + std::to_string(length) + "\n" + kRect + " }\n}\n" +
               "scene length 30 number 7 {\n node untextured \"other\" {\n range 0 30\n" + kRect + " }\n}\n";
    };
    struct Case {
        const char* events;
        float after;  // frame after stepping 8 times from 0
    } cases[] = {
        {"event 5 jump 20", 22.0f},     // 5 -> jump taken at the step -> 20, then 21, 22
        {"event 5 jump 900", 51.0f},    // clamped to length - 1 = 49 (see below)
        {"event 5 jump -4", 2.0f},      // clamped to 0
        {"event 5 stop", 5.0f},         // the end marker goes: the scene stays on 5
        {"event 5 jump 20\nevent 5 jump 30", 22.0f},  // only the first of a frame
        {"event 5 branch 0 0 40", 42.0f},             // same scene: jump
        {"event 5 branch 1 0 40", 8.0f},              // condition is not the branch value
        {"event 4 nop\nevent 5 jump 10", 12.0f},
    };
    for (const Case& c : cases) {
        // Step 5 lands on the event's frame, step 6 (i == 5) takes the jump, and steps 7 and 8
        // move on by one each, so a jump to T from frame 5 ends at T + 2.
        PlayedLayout p(scene(c.events));
        bool alive = true;
        for (int i = 0; i < 8 && alive; ++i) {
            alive = p.step();
            if (i == 5 && std::string(c.events) == "event 5 jump 900") {
                EXPECT_FLOAT_EQ(p.play().current, 49.0f);
            }
        }
        if (std::string(c.events) == "event 5 jump 900") {
            EXPECT_FALSE(alive);  // 49, then 50 = L, then the end
            continue;
        }
        ASSERT_TRUE(alive) << c.events;
        EXPECT_FLOAT_EQ(p.play().current, c.after) << c.events;
    }
    // a branch to another scene number starts that scene under the event node and jumps there
    PlayedLayout b(scene("event 2 branch 0 7 12"));
    // Two steps reach the event's frame and the third takes the branch.
    for (int i = 0; i < 3; ++i) b.step();
    const ly::LYPRIM* other = b.prim("other");
    ASSERT_NE(other, nullptr);
    int sub = -1;
    // A scene started inside another has a root item of its own, so the nested one is the root
    // that is not the player's first.
    for (int i = 0; i < ly::kPoolItems; ++i)
        if (b.m->items[i].inUse && b.m->items[i].kind == ly::kItemRoot && i != b.root) sub = i;
    ASSERT_GE(sub, 0);
    // The play state stores the scene's index, 1, and not its number, 7.
    EXPECT_EQ(b.m->items[sub].play.scene, 1);
    EXPECT_FLOAT_EQ(b.m->items[sub].play.current, 12.0f);
    // a start event plays the scene as a child too
    PlayedLayout s(scene("event 1 start 1"));
    s.step();
    s.step();
    EXPECT_NE(s.prim("other"), nullptr);
}

TEST(LayoutPlayer, SceneHeadIsNotInstantiatedAndCarriesTheLabels)
{
    PlayedLayout p("ldt version 7\nscene length 60 {\n node head \"h\" {\n label SUCCESS 30\n label Other 7\n"
                   "  node untextured \"a\" {\n range 0 60\n form rect\n rect 0 0 1 1\n sprite 0 show 3\n  }\n"
                   "  node untextured \"b\" {\n range 0 60\n form rect\n rect 0 0 1 1\n sprite 0 show 3\n  }\n }\n}\n");
    // The head gets no item of its own, but its children do, and its labels are looked up through
    // the root item's node.
    EXPECT_EQ(p.prim("h"), nullptr);
    EXPECT_NE(p.prim("a"), nullptr);
    EXPECT_NE(p.prim("b"), nullptr);
    int32_t v = -1;
    EXPECT_TRUE(ly::lyMainLookupLabel(p.m.get(), p.m->items[p.root].node, "success", v));  // any case
    EXPECT_EQ(v, 30);
    EXPECT_FALSE(ly::lyMainLookupLabel(p.m.get(), p.m->items[p.root].node, "MISSING", v));
    int scene = 0, index = 0;
    // Object names ignore case as well. The index counts the nodes in file order: h is 0, a is 1,
    // b is 2.
    ly::lyMainFindObject(p.m.get(), "B", scene, index);
    EXPECT_EQ(scene, 0);
    EXPECT_EQ(index, 2);
    ly::lyMainFindObject(p.m.get(), "nobody", scene, index);
    // A failed search overwrites both results with -1, so old values cannot be taken for a hit.
    EXPECT_EQ(scene, -1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(ly::lyMainCollectPrims(p.m.get(), p.root), 2);
}

// Below a node with a range, children run on time from the parent's first
// frame and are hidden once the scene passes the parent's last frame.
TEST(LayoutPlayer, ChildrenOfARangedNodeRunOnNestedTime)
{
    PlayedLayout p("ldt version 7\nscene length 60 {\n node untextured \"p\" {\n range 10 30\n form rect\n rect 0 0 1 1\n"
                   " sprite 0 show 3\n  node untextured \"c\" {\n  range 0 40\n  form rect\n  rect 0 0 1 1\n"
                   "  translate 0 linear 0 0\n  translate 10 step 100 0\n  sprite 0 show 3\n  }\n }\n}\n");
    p.at(15);
    EXPECT_FLOAT_EQ(p.prim("c")->translation[0], 50.0f);  // local frame 5
    EXPECT_TRUE(p.visible("c"));
    // Frame 35 is past the parent's last frame, 30. The child is hidden although its own range
    // runs to 40, yet its item stays in the pool and can still be found. The parent itself is not
    // hidden by its range.
    p.at(35);
    EXPECT_FALSE(p.visible("c"));
    EXPECT_TRUE(p.visible("p"));
}

TEST(LayoutPlayer, ReferenceNodePlaysTheNamedNodeAsItsChild)
{
    PlayedLayout p("ldt version 7\nscene length 60 {\n node ref \"r\" {\n range 0 60\n ref \"target\"\n form rect\n"
                   " rect 0 0 1 1\n translate 0 step 100 0\n sprite 0 show 3\n }\n"
                   " node hidden \"target\" {\n range 0 60\n form rect\n rect 0 0 1 1\n translate 0 step 5 0\n"
                   " sprite 0 show 3\n }\n}\n");
    int copies = 0;
    for (int i = 0; i < ly::kPoolItems; ++i) {
        const ly::LYLISTITEM& it = p.m->items[i];
        // Ordinary nodes of the scene hang from a root item, so a node whose parent is another
        // node can only be the copy played by the reference.
        if (it.inUse && it.kind == ly::kItemNode && it.parent >= 0 && p.m->items[it.parent].kind == ly::kItemNode) {
            ++copies;
            // 100 from the reference plus 5 from the target.
            EXPECT_FLOAT_EQ(it.prim.translation[0], 105.0f);  // under the reference's transform
        }
    }
    EXPECT_EQ(copies, 1);
}

TEST(LayoutPlayer, ChildrenTakeTheParentsOpacityAndTransform)
{
    PlayedLayout p("ldt version 7\nscene length 60 {\n node group \"g\" {\n range 0 60\n form rect\n rect 0 0 1 1\n"
                   " colour 0 255 255 255 128\n translate 0 step 10 20\n"
                   "  node untextured \"c\" {\n range 0 60\n form rect\n rect 0 0 1 1\n colour 0 255 255 255 128\n"
                   "  translate 0 step 1 2\n  sprite 0 show 3\n  }\n }\n}\n");
    EXPECT_FALSE(p.visible("g"));  // groups are never drawn
    EXPECT_TRUE(p.visible("c"));
    EXPECT_FLOAT_EQ(p.prim("c")->translation[0], 11.0f);
    EXPECT_FLOAT_EQ(p.prim("c")->translation[1], 22.0f);
    // 128 * 128 / 255 is 64.25, truncated to 64.
    EXPECT_EQ(p.prim("c")->alpha, 64);  // 128/255 * 128/255 * 255
}

TEST(LayoutPlayer, PoolExhaustionFailsTheStartAndReturnsTheItems)
{
    std::string text = "ldt version 7\nscene length 10 {\n";
    for (int i = 0; i < 100; ++i)
        text += " node untextured \"n" + std::to_string(i) + "\" {\n form rect\n rect 0 0 1 1\n sprite 0 show 3\n }\n";
    text += "}\n";
    PlayedLayout p(text);
    // One tree takes 102 items, two more than it has nodes. The test needs a pool that holds one
    // such tree but not two.
    EXPECT_EQ(ly::lyMainFreeItems(p.m.get()), ly::kPoolItems - 102);
    // the second tree runs out of items: no root, and every item taken is back
    EXPECT_EQ(ly::lyMainStartScene(p.m.get(), -1, 0, 2), -1);
    // The same free count as before the failed start shows that the partly built tree was undone
    // and the first tree left alone.
    EXPECT_EQ(ly::lyMainFreeItems(p.m.get()), ly::kPoolItems - 102);
    EXPECT_EQ(ly::lyMainStartScene(p.m.get(), -1, 5, 2), -1);  // no such scene
}

TEST(LayoutPlayer, MatrixStackSkipsPushesPastItsDepthAndTheirPops)
{
    ly::LYMAIN m;
    ly::lyMainCreate(&m);
    // Element 12 serves as a marker: the bottom level gets 1, and each push is followed by a new
    // value, i + 2, that tells the levels apart.
    m.matrix[12] = 1;
    for (int i = 0; i < 20; ++i) {
        ly::lyMatrixPush(&m);
        m.matrix[12] = float(i + 2);
    }
    // The pops of skipped pushes must be skipped too. If they took real levels, the stack would be
    // empty before the loop ended; balanced, the last pop brings back the 1.
    for (int i = 0; i < 20; ++i) ly::lyMatrixPop(&m);
    EXPECT_FLOAT_EQ(m.matrix[12], 1.0f);
    EXPECT_EQ(m.depth, 0);
}

}  // namespace
