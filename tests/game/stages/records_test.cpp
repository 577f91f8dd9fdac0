/*
 * Feeds hand-built records to the dump and to the element factory, and checks the text, fields and
 * error messages that come back. Record lays out the raw fields, dumpOf() catches what the dump
 * prints, and the factory tests read each element through a cast to its concrete class. The later
 * tests leave the record format: they check that serials run on, and use Visit over hand-linked
 * nodes to see which elements a walk reaches, in which order and with which value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/stages/records.h"

namespace vek {
// Sits in vek, the namespace of vector4, so that EXPECT_EQ finds it by argument-dependent lookup.
// The comparison is exact and includes w.
bool operator==(const vector4& a, const vector4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
} // namespace vek

namespace {

// A source record from its fields (floats where the record holds floats).
struct Record {
    float f[StageRecordView::kFields] = {};
    Record(int32_t frame, vek::vector4 pos, vek::vector4 dir, vek::vector4 vel, vek::vector4 a = {},
           vek::vector4 b = {}) {
        // The frame is an integer in an array of floats, so its bits are copied; a plain
        // assignment of 7 would store the pattern of 7.0f instead.
        std::memcpy(&f[2], &frame, 4);
        const vek::vector4* v[5] = {&pos, &dir, &vel, &a, &b};
        // First field of pos, dir, vel, a and b, three floats each: b fills fields 24 to 26.
        // Fields not listed stay zero.
        const size_t at[5] = {3, 6, 9, 21, 24};
        for (int k = 0; k < 5; ++k) {
            f[at[k]] = v[k]->x;
            f[at[k] + 1] = v[k]->y;
            f[at[k] + 2] = v[k]->z;
        }
    }
};

std::string dumpOf(int32_t code, const Record& r, int indent) {
    testing::internal::CaptureStdout();
    std::string error;
    EXPECT_TRUE(dumpStageRecord(code, &r, sizeof r, indent, error)) << error;
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(StageRecords, DumpsAreByteExact) {
    // The scroll rows below print POS under the name VELOCITY; the record's VEL of 0.5 does not
    // appear in them.
    const Record r(7, {1.5f, -2, 3.25f}, {1, 0, 0}, {0.5f, 0, 0}, {1, 2, 3}, {-1, -2, -3});
    struct Row {
        int32_t code;
        int indent;
        const char* text;
    };
    const Row rows[] = {
        {2, 0, "<TYPE_END_MARK>\n"},
        {1, 0, "<TYPE_SCROLL>\nVELOCITY[1.500, -2.000, 3.250]\n"},
        {1, 4, "    <TYPE_SCROLL>\n    VELOCITY[1.500, -2.000, 3.250]\n"},
        {3, 2, "  <TYPE_STATIC_GROUND>\n  POS[1.500, -2.000, 3.250]\n"
               "  SIZE[1.000, 2.000, 3.000] - [-1.000, -2.000, -3.000]\n"},
        {9, 0, "<TYPE_06_LARGE_CARRIER>\nPOS[1.500, -2.000, 3.250]\nDIR[1.000, 0.000, 0.000]\n"
               "VEL[0.500, 0.000, 0.000]\n"},
    };
    for (const Row& row : rows) EXPECT_EQ(dumpOf(row.code, r, row.indent), row.text) << row.code;
}

TEST(StageRecords, FactoriesFollowTheTables) {
    const Record r(42, {10, 20, 30}, {0.6f, 0.8f, 0}, {3, 4, 0}, {1, 1, 1}, {5, 6, 7});
    std::string error;
    // Codes are kinds for the enemies only.
    struct Row {
        int32_t code, kind;
    };
    // Code and kind differ for the first three rows: code 3 gives kind 1, code 1 gives kind 3 and
    // code 2 gives kind 16. Both start and end come from the single frame field.
    for (const Row& row : {Row{3, 1}, Row{1, 3}, Row{2, 16}, Row{4, 4}, Row{15, 15}}) {
        std::unique_ptr<StageResElemBase> e(makeStageResElem(row.code, &r, sizeof r, error));
        ASSERT_TRUE(e) << error;
        EXPECT_EQ(e->kind, row.kind) << row.code;
        EXPECT_EQ(e->start, 42);
        EXPECT_EQ(e->end, 42);
    }
    std::unique_ptr<StageResElemBase> enemy(makeStageResElem(7, &r, sizeof r, error));
    auto* f = dynamic_cast<StageResElemType04FighterStraight*>(enemy.get());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->position, vek::vector4(10, 20, 0, 1));
    // DIR times |VEL| = 5, not normalised.
    EXPECT_EQ(f->velocity, vek::vector4(3, 4, 0, 1));
    const Record still(0, {}, {1, 1, 1}, {0, 0, 0});
    enemy.reset(makeStageResElem(4, &still, sizeof still, error));
    EXPECT_EQ(dynamic_cast<StageResElemEnemy*>(enemy.get())->velocity, vek::vector4(0, 0, 0, 1));

    std::unique_ptr<StageResElemBase> ground(makeStageResElem(3, &r, sizeof r, error));
    auto* g = dynamic_cast<StageResElemStaticGround*>(ground.get());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->corner0, vek::vector4(5, 6, 7, 1)) << "the second SIZE corner first";
    EXPECT_EQ(g->corner1, vek::vector4(1, 1, 1, 1));
    // A scroll takes its velocity from the POS fields, hence (10, 20, 30) and not the record's VEL
    // of (3, 4, 0).
    std::unique_ptr<StageResElemBase> scroll(makeStageResElem(1, &r, sizeof r, error));
    EXPECT_EQ(dynamic_cast<StageResElemScroll*>(scroll.get())->velocity, vek::vector4(10, 20, 30, 1));
}

TEST(StageRecords, ShortRecordsAndUnknownCodesAreRefused) {
    const Record r(0, {}, {}, {});
    std::string error;
    // One byte short of the full 108 is already refused; the message names both sizes.
    EXPECT_EQ(makeStageResElem(4, &r, sizeof r - 1, error), nullptr);
    EXPECT_EQ(error, "stage record: 107 bytes, a record has 108");
    EXPECT_EQ(makeStageResElem(0, &r, sizeof r, error), nullptr);
    EXPECT_EQ(error, "stage record: unknown type code 0");
    EXPECT_FALSE(dumpStageRecord(16, &r, sizeof r, 0, error));
    EXPECT_EQ(error, "stage record: unknown type code 16");
    // The length of 200 is ample here, so the null pointer alone must cause the refusal.
    EXPECT_EQ(makeStageResElem(4, nullptr, 200, error), nullptr);
}

TEST(StageRecords, SerialsGoOnAcrossResources) {
    const Record r(0, {}, {}, {});
    std::string error;
    std::vector<int32_t> serials;
    for (int res = 0; res < 2; ++res) {
        StageRes stage;
        stage.first = new ExStage::Node;
        stage.first->element = makeStageResElem(2, &r, sizeof r, error);
        serials.push_back(stage.first->element->serial);
    }
    // Each pass uses a new StageRes, so consecutive numbers show that the counter belongs to no
    // single resource and does not restart.
    EXPECT_EQ(serials[1], serials[0] + 1);
}

namespace {
struct Visit : StageProc {
    std::vector<std::pair<int32_t, int32_t>> seen;   // serial, value given
    // Returning the element's own serial makes the hand-down visible: a child records its parent's
    // serial, a top-level element records 0.
    int32_t Process(StageResElemBase* e, int32_t value) override {
        seen.push_back({e->serial, value});
        return e->serial;
    }
};
ExStage::Node* node(int32_t start, int32_t end) {
    auto* n = new ExStage::Node;
    n->element = new StageResElemEndMark();
    n->element->start = start;
    n->element->end = end;
    return n;
}
} // namespace

TEST(StageRecords, TheWalkSkipsInactiveSubtreesAndHandsValuesDown) {
    auto res = std::make_shared<StageRes>();
    ExStage::Node* a = node(0, 10);
    ExStage::Node* b = node(20, 30);   // inactive at 5: skipped with its child
    a->next = b;
    a->child = node(100, 100);         // children are processed whatever their range
    a->child->next = node(200, 200);
    a->child->child = node(-1, -1);
    b->child = node(0, 10);
    res->first = a;
    Visit v;
    v.Attach(res);
    // Frame 5 lies in a's range, so a is processed with 0. Its first child follows with a's
    // serial, then that child's own child, and only then the sibling, again with a's serial. Node
    // b is skipped, and its child with it, although the child's range of 0 to 10 contains 5.
    v.Walk(5);
    const int32_t sa = a->element->serial, c1 = a->child->element->serial;
    EXPECT_EQ(v.seen, (std::vector<std::pair<int32_t, int32_t>>{
                          {sa, 0}, {c1, sa}, {a->child->child->element->serial, c1},
                          {a->child->next->element->serial, sa}}));
    // Counts the whole tree whatever the ranges: a, b, three nodes under a and one under b.
    EXPECT_EQ(res->countNodes(res->first, 0, false), 6);
    // Clearing nulls the elements but leaves node a readable, which the next check relies on. The
    // serials were copied out beforehand.
    res->clear();
    EXPECT_EQ(a->element, nullptr);
    v.seen.clear();
    v.Walk(5);
    EXPECT_TRUE(v.seen.empty()) << "freed elements are not processed";
}
