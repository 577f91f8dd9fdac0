// The short course flown by the scripted ship to its end: the same stages,
// scenes, counts and state hashes in this process as in fresh simruns at 1, 2,
// 4 and 8 threads, and once more in this process, which then holds no more
// heap than after the first.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/simrun/scene_run.h"
#include "tools/simrun/course.h"
#include "vek/scheduler.h"

namespace {

std::vector<simrun::SceneRecord> shortCourse(int threads) {
    vek::Scheduler scheduler(threads, false);
    simrun::CourseOptions o;
    o.shortCourse = true;
    simrun::CourseRun course(o);
    // The budget only catches a course that hangs.
    while (!course.ended() && course.frames() < 400000) course.step();
    EXPECT_TRUE(course.ended()) << course.frames() << " frames";
    return course.scenes();
}

// The scene and stage lines of a fresh simrun's short course.
std::vector<std::string> simrunLines(int threads) {
    const std::string out = simruntest::commandOutput(std::string(STRIVALON_BINARY_DIR) +
                                                      "/bin/simrun --course short --threads " + std::to_string(threads));
    std::vector<std::string> lines;
    std::istringstream in(out);
    bool table = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("course:", 0) == 0) table = false;
        if (table || line.rfind("exit status", 0) == 0) lines.push_back(line);
        if (line.rfind("stage ", 0) == 0) table = true;
    }
    return lines;
}

} // namespace

TEST(ShortCourse, ItsStagesAndScenesRepeatAtEveryThreadCountAndInOneProcess) {
    const std::vector<simrun::SceneRecord> first = shortCourse(1);
    const std::vector<simrun::SceneRecord> stages = simrun::stageTotals(first);
    ASSERT_EQ(stages.size(), 3u);
    for (size_t k = 0; k < stages.size(); ++k) {
        EXPECT_EQ(stages[k].position, static_cast<int32_t>(k + 1));
        EXPECT_GT(stages[k].frames, 3600) << "stage " << k + 1 << " played its scenes";
        EXPECT_TRUE(stages[k].boss) << "stage " << k + 1;
    }
    const std::vector<std::string> lines = simrun::courseLines(first);
    for (int threads : {1, 2, 4, 8}) EXPECT_EQ(simrunLines(threads), lines) << threads << " threads";

    const size_t heapAfterFirst = mallinfo2().uordblks;
    std::vector<simrun::SceneRecord> second = shortCourse(8);
    const size_t heapAfterSecond = mallinfo2().uordblks;
    EXPECT_EQ(simrun::courseLines(second), lines) << "a second course in this process";
    std::fprintf(stderr, "heap in use after the first course %zu bytes, after the second %zu\n", heapAfterFirst,
                 heapAfterSecond);
    // The second course's records are the only thing it leaves.
    EXPECT_LT(heapAfterSecond, heapAfterFirst + 64 * 1024) << "the second course left heap behind";
}
