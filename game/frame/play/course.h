// The course from stage to stage, and the difficulty entry the player reads.
#pragma once
#include <cstdint>
#include <string>

#include "game/frame/play/score.h"

namespace strivalon {

class IClearFlag;
class GameObject;

// Builds the stage of a course position (1-8), null when it cannot. The stages
// library installs it; while none is, the Game plays a stand-in stage.
typedef GameObject* (*CourseStageFactory)(int32_t position);
CourseStageFactory& courseStageFactory();

// [row][stage position][value]: row 0 for the practice course (setting 0),
// row 1 for the normal course.
extern const float difficultyTable[2][9][5];
// The entry of the running stage (null between stages).
extern const float* currentDifficulty;

const float* difficultyEntry(int32_t courseSetting, int32_t position);
// The operator's course setting (1, the normal course, before the settings are loaded).
int32_t courseSetting();
// The stage at a course position ("stage1" ... "clear_demo"); null outside 1-8.
const char* courseStageName(int32_t position);

// What moving on touches outside the score.
class ICourseHost {
public:
    virtual ~ICourseHost() = default;
    virtual bool isReplay() = 0;
    // Null when there are none to keep.
    virtual IClearFlag* getClearFlag() = 0;
    virtual void resetScrollState() = 0;
    // Control code 8 to the current input client.
    virtual void returnToTitle() = 0;
    // Creates the stage that the position names (courseStageName).
    virtual void createStage(int32_t position) = 0;
    // The arcade layer's game-end notification with the status text.
    virtual void reportPlayEnd(const std::string& status) = 0;
    virtual void openEnding() = 0;
};

struct CourseState {
    int32_t position = 1;
    int32_t level = 1;        // the start record's level, 0-4
    int32_t startStage = 0;   // 0 the whole course, 1-5 a single stage
};

// "stg=%d/sc=%d" with the position and the shown score.
std::string stageStatusText(int32_t position, const GameScore& score);

// A stage has ended: clear flag, score figures, the next stage or the end of the play.
void nextStage(CourseState& course, GameScore& score, ICourseHost& host, int32_t courseSetting);

} // namespace strivalon
