#pragma once
// The last two scenes of every stage: the boss scene clears the field, warns,
// brings the boss and waits for it to be gone; the end scene fades the
// background out, shows the stage result and ends.
#include <string>

#include "game/stages/stage.h"

namespace strivalon {

struct BossSceneValues {
    const wchar_t* caption;                // the warning banner's text
    const char* music = nullptr;           // boss music; null: the stage's goes on (no fades at frame 0)
    GameObject* (*createBoss)() = nullptr;
    bool bossCamera = false;               // a camera range at the boss frame
    float cameraMax[2] = {0, 0}, cameraMin[2] = {0, 0};
    bool destroyEnemiesAtEnd = false;
    bool scrollDown = false;               // stage 4: scroll (0, -0.4, 0) from the constructor
    bool skipBossFrameCheck = false;       // stage 2 and 4 look at the boss from frame 201 on
    int32_t bossFrame = 200;
    bool constructorCamera = false;        // stage 5: camera (0, 0), (0, 0) from the constructor
    void (*atFrame200)() = nullptr;        // stage 5 builds its background then
};

class BossScene : public SceneBase {
public:
    // The BOSS START line.
    explicit BossScene(const BossSceneValues& values);
    // The BOSS CLEAR line.
    ~BossScene() override;
    void progress(int32_t frame) override;
    GameObject* getBoss() const { return boss_; }

private:
    const BossSceneValues& values_;
    GameObject* boss_ = nullptr;
    bool bossMade_ = false;
};

struct EndSceneValues {
    int32_t fadeFrame = 240;     // the background fades out
    int32_t resultFrame = 240;   // the stage result
    enum AllClear { kNone, kShortCourse, kCourseEnd } allClear = kNone;
    int32_t allClearFrame = 660;
    int32_t endFrame = 700;
    int32_t allClearEndFrame = 1120;   // with the all-clear window
};

class EndScene : public SceneBase {
public:
    // `background` is the stage's pointer to its background (read when the fade starts).
    EndScene(const EndSceneValues& values, BackgroundBase* const& background);
    void progress(int32_t frame) override;

private:
    const EndSceneValues& values_;
    BackgroundBase* const& background_;
    bool allClear_ = false;
};

// The standard values of the boss and end scenes.
extern const EndSceneValues kEndScene;
extern const EndSceneValues kShortCourseEndScene;
extern const EndSceneValues kCourseEndScene;

} // namespace strivalon
