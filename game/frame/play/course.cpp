/*
 * Moves a play from one course position to the next and points currentDifficulty at the matching
 * table entry. When a stage ends, nextStage records the clear, resets the stage figures, then has
 * the host create a stage, open the ending or return to the title. The course setting picks the
 * difficulty row and also the end of the course: setting 0 stops after position 3.
 */
#include "game/frame/play/course.h"

#include <cstdio>

#include "arcade/frontend/operator_settings.h"
#include "game/frame/config/clearflag.h"

namespace strivalon {

// Repeats one row of five values for all nine positions, so the difficulty varies with the setting
// alone.
#define STRIVALON_ROW(a, b, c, d, e) \
    { {a, b, c, d, e}, {a, b, c, d, e}, {a, b, c, d, e}, {a, b, c, d, e}, {a, b, c, d, e}, \
      {a, b, c, d, e}, {a, b, c, d, e}, {a, b, c, d, e}, {a, b, c, d, e} }
const float difficultyTable[2][9][5] = {
    STRIVALON_ROW(1.1f, 1.1f, 1.1f, 75.0f, 7.0f),
    STRIVALON_ROW(1.4f, 1.4f, 1.4f, 150.0f, 20.0f),
};
#undef STRIVALON_ROW

const float* currentDifficulty = nullptr;

CourseStageFactory& courseStageFactory() {
    static CourseStageFactory f = nullptr;
    return f;
}

const float* difficultyEntry(int32_t setting, int32_t position)
{
    if (position < 0 || position > 8) return nullptr;
    return difficultyTable[setting >= 1 ? 1 : 0][position];
}

int32_t courseSetting()
{
    const OperatorSettings* s = GetOperatorSettings();
    return s ? s->course : 1;
}

const char* courseStageName(int32_t position)
{
    static const char* const names[9] = {nullptr,  "stage1", "stage02", "stage2",    "stage04",
                                         "stage3", "stage4", "stage5",  "clear_demo"};
    return position >= 1 && position <= 8 ? names[position] : nullptr;
}

std::string stageStatusText(int32_t position, const GameScore& score)
{
    char text[64];
    std::snprintf(text, sizeof text, "stg=%d/sc=%lld", position, static_cast<long long>(score.displayValue()));
    return text;
}

void nextStage(CourseState& course, GameScore& score, ICourseHost& host, int32_t setting)
{
    score.resetStage();
    if (!host.isReplay()) {
        IClearFlag* flags = host.getClearFlag();
        uint32_t* word = flags ? flags->getFlag(course.level) : nullptr;
        // Position 3 sets bit 2 (value 4); the range test keeps the shift within the 32-bit word.
        // Replays leave the flags alone.
        if (word && course.position >= 1 && course.position <= 32) {
            *word |= 1u << (course.position - 1);
            flags->save();
        }
    }
    host.resetScrollState();
    // Stays null during the host calls below, so code they reach must not count on an entry; the
    // last line sets it again.
    currentDifficulty = nullptr;

    if (course.startStage != 0) {
        host.returnToTitle();
    } else {
        switch (course.position) {
        // The assignment inside the argument stores the new position before the host is called.
        case 1: host.createStage(course.position = 2); break;
        case 2: host.createStage(course.position = 3); break;
        case 3:
            if (setting != 0) {
                host.createStage(course.position = 4);
            } else {
                host.reportPlayEnd(stageStatusText(course.position, score));
                host.openEnding();
            }
            break;
        case 4: host.createStage(course.position = 5); break;
        case 5: host.createStage(course.position = 6); break;
        case 6: host.createStage(course.position = 7); break;
        case 7:
            host.createStage(course.position = 8);
            // The position is already 8 here, so the text says stg=8; case 8 then opens the ending
            // without a second report.
            host.reportPlayEnd(stageStatusText(course.position, score));
            break;
        case 8: host.openEnding(); break;
        default: break;
        }
    }
    currentDifficulty = difficultyEntry(setting, course.position);
}

} // namespace strivalon
