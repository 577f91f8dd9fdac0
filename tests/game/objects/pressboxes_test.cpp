/*
 * Checks that the press box tables already hold their values during static initialisation, and
 * that sampled boxes have the expected corners.
 */
#include <gtest/gtest.h>

#include "game/objects/pressboxes.h"

using namespace strivalon;

namespace {

// Read during static initialisation of this program, before main.
const float earlyMinY = pressBox14[1].min.y;

TEST(PressBoxes, ValuesAreSetBeforeMainAndOrdered) {
    // The copy was taken before main. Had the table still been waiting for its own initialisation
    // then, the copy would hold zero instead of -310, even though the table reads correctly by
    // now.
    EXPECT_FLOAT_EQ(earlyMinY, -310.0f);
    struct Row {
        const vek::Box& box;
        float maxX, maxY, maxZ, minX, minY, minZ;
    } rows[] = {
        {pressBox01, 30, 0, 30, -30, -30, -30},
        {pressBox03[3], 30, -70, 30, -30, -80, -30},
        {pressBox08, 10, -160, 10, -10, -160, -10},
        {pressBox10[0], -90, 0, 30, -170, -230, -30},
        {pressBox11[2], 90, -190, 30, -90, -230, -30},
        {pressBox15, 240, 0, -20, -240, -40, -50},
        {pressBox16, 60, 0, 20, -60, -40, -20},
    };
    for (const Row& r : rows) {
        EXPECT_FLOAT_EQ(r.box.max.x, r.maxX);
        EXPECT_FLOAT_EQ(r.box.max.y, r.maxY);
        EXPECT_FLOAT_EQ(r.box.max.z, r.maxZ);
        EXPECT_FLOAT_EQ(r.box.min.x, r.minX);
        EXPECT_FLOAT_EQ(r.box.min.y, r.minY);
        EXPECT_FLOAT_EQ(r.box.min.z, r.minZ);
        // Both corners are points, so w must be 1 for a matrix to translate them.
        EXPECT_EQ(r.box.max.w, 1.0f);
        EXPECT_EQ(r.box.min.w, 1.0f);
    }
    // The flat ones.
    for (const vek::Box* b : {&pressBox02, &pressBox05, &pressBox08}) EXPECT_EQ(b->max.y, b->min.y);
}

} // namespace
