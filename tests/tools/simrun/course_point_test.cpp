/*
 * Checks which course point texts simrun::parsePoint accepts and what it reads from them. A table
 * pairs each text with the expected verdict and numbers. Accepted points are also written back by
 * pointText and parsed again, so the two functions have to agree on the format.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/simrun/course.h"

namespace {

TEST(CoursePoint, ReadsTheStageByNameOrPositionAndRefusesTheRest) {
    // The three numbers are compared only when ok is true; in a refused row they are filler.
    struct Row {
        const char* text;
        bool ok;
        int32_t position, scene, frame;
    };
    const Row rows[] = {
        {"stage04:1:900", true, 4, 1, 900}, {"4:2:0", true, 4, 2, 0},   {"clear_demo:1:5", true, 8, 1, 5},
        {"stage1:3:12", true, 1, 3, 12},    {"stage9:1:1", false, 0, 0, 0},   {"9:1:1", false, 0, 0, 0},
        {"stage1:0:1", false, 0, 0, 0},     {"stage1:1", false, 0, 0, 0},     {"stage1:1:-1", false, 0, 0, 0},
        {"stage1:1:x", false, 0, 0, 0},     {"stage1::1", false, 0, 0, 0},    {"", false, 0, 0, 0},
        {"stage1:1:1:1", false, 0, 0, 0},   {":1:1", false, 0, 0, 0},
    };
    for (const Row& r : rows) {
        simrun::CoursePoint p;
        EXPECT_EQ(simrun::parsePoint(r.text, p), r.ok) << r.text;
        if (!r.ok) continue;
        EXPECT_EQ(p.position, r.position) << r.text;
        EXPECT_EQ(p.scene, r.scene) << r.text;
        EXPECT_EQ(p.frame, r.frame) << r.text;
        simrun::CoursePoint back;
        // A failure here leaves the whole test, so later rows are not tried.
        ASSERT_TRUE(simrun::parsePoint(simrun::pointText(p), back)) << r.text;
        EXPECT_EQ(back.position, p.position);
    }
}

} // namespace
