// The frame the arcade screens share: the 800 x 600 drawing space, the bases
// of layout screens and sprite screens, and what the screens need of the
// running program (installed by the game).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class JlLayoutImpl;
class JlLayoutObj;

// Arcade drawing space: 800 x 600 units onto the 640 x 480 picture.
constexpr float kArcadeWidth = 800.0f;
constexpr float kArcadeHeight = 600.0f;
constexpr float kArcadeScale = 0.8f;

// Pushes the 640 x 480 projection and the model-view scaled by 0.8; culling,
// depth writes, depth test and lighting off; the root view's viewport to 640 x 480.
void Begin2DOverlay();
// Depth writes on; culling, depth test and lighting as Begin2DOverlay found
// them; no texture; matrices popped; colour opaque white.
void End2DOverlay();

// What the screens need of the running program; every hook may be empty.
struct ScreenHost {
    std::function<uint16_t()> padInput;          // the input word of the frame
    std::function<bool()> gameExists;
    std::function<bool()> gameIsLive;            // a Game fed by the live input client
    std::function<void(bool)> pauseGame;
    std::function<void()> muteSound;             // volume factors 0, every category muted
    std::function<void()> unmuteSound;           // the operator's volumes again
    std::function<void(const char*)> playCue;    // a sound of the game's bank by name
    std::function<void()> openTitle;             // the title panel on the root window
};
ScreenHost& GetScreenHost();
void PlayScreenCue(const char* name);

// Base of the parts drawn from one sprite sheet that own nothing else.
class SceneSingleResBase {
public:
    virtual ~SceneSingleResBase() = default;
};

// Base of the in-game overlays: owns one buffer (the overlay's cell table).
class SceneSingleResBase2 {
public:
    virtual ~SceneSingleResBase2() = default;

protected:
    std::vector<const void*> buffer_;
};

// A label name and the slot of the frame array it fills; a list ends at a
// pair without a name.
struct LayoutLabel {
    const char* name;
    int index;
};

// The part of a screen that plays one layout.
class SceneJllayoutBase {
public:
    SceneJllayoutBase();
    virtual ~SceneJllayoutBase();
    SceneJllayoutBase(const SceneJllayoutBase&) = delete;
    SceneJllayoutBase& operator=(const SceneJllayoutBase&) = delete;

    // A plain player.
    void CreatePlayer();
    // Reads the file whole and hands it to the player; false (said on
    // stderr) when it cannot be read or bound.
    bool LoadLayout(const char* textureDir, const char* path);
    bool LayoutFailed() const { return failed_; }
    bool PlayerReady() const;
    // One loading step, or one update step of every playing instance.
    void AdvancePlayer();
    // Draws the player in the 800 x 600 space.
    void DrawLayout();
    // Frames of the listed labels; a name not found leaves its slot. False
    // when a listed label is missing.
    bool ReadLabels(const LayoutLabel* list, int32_t* frames);
    // An instance of scene 0 at (400, 300), started; the caller holds one reference.
    JlLayoutObj* StartLayout();

    JlLayoutImpl* Player() { return player_.get(); }

protected:
    std::vector<uint8_t> fileData_;
    std::unique_ptr<JlLayoutImpl> player_;
    bool failed_ = false;
};

// True when the instance has ended (state 3) or been released (state 4);
// none counts as finished.
bool IsInstanceFinished(const JlLayoutObj* obj);
// The last frame of the instance's scene.
float InstanceEndFrame(const JlLayoutObj* obj);
// Releases the caller's reference and takes the instance out of its player.
void ReleaseInstance(JlLayoutObj*& obj);
