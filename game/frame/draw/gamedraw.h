// Drawing a frame of the Game: the draw order, the head-up display with the
// chain gauge, and the copies of the front and back buffers that effects sample.
#pragma once
#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "game/frame/play/score.h"
#include "game/objects/refcounter.h"

namespace vek {
class Camera;
class Light;
} // namespace vek

namespace strivalon {

class GameObject;

class IFrameBuffer {
public:
    virtual ~IFrameBuffer() = default;
    virtual void bind() = 0;
    virtual void unbind() = 0;
    virtual int32_t getTextureWidth() = 0;
    virtual int32_t getTextureHeight() = 0;
    virtual int32_t getWidth() = 0;
    virtual int32_t getHeight() = 0;
};

// A texture the size of the current viewport (rounded up to powers of two
// unless textures of any size are allowed) holding a copy of a colour buffer.
class FrameBuffer : public IFrameBuffer, public RefCounter {
public:
    explicit FrameBuffer(GLenum readBuffer);
    ~FrameBuffer() override;

    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    void bind() override;
    void unbind() override;
    int32_t getTextureWidth() override { return textureWidth_; }
    int32_t getTextureHeight() override { return textureHeight_; }
    int32_t getWidth() override { return width_; }
    int32_t getHeight() override { return height_; }

    // Copies the 4:3 drawing area of the window into the texture.
    void copy();
    GLuint getTexture() const { return texture_; }

    // The texture side for a side of n pixels.
    static int32_t textureSide(int32_t n, bool anySize);

private:
    GLenum readBuffer_;
    GLuint texture_ = 0;
    int32_t textureWidth_ = 0, textureHeight_ = 0;
    int32_t width_ = 0, height_ = 0;
};

// The Game's front and back copies, made on first use, each taken at most
// once a Game frame. The front copy is the picture last shown when the frame
// first reads it: kept from the back buffer before each swap that follows a
// drawing which read it (what the front buffer holds after a swap is not
// defined), so it is null in the first frame of a use.
class FrameCopies {
public:
    FrameCopies();
    ~FrameCopies();
    FrameCopies(const FrameCopies&) = delete;
    FrameCopies& operator=(const FrameCopies&) = delete;

    FrameBuffer* getFront(uint32_t frame);
    FrameBuffer* getBack(uint32_t frame);
    // Makes the front copy's textures and copies into them once, with the
    // Game's viewport set: their first use then costs no more than the next.
    void prepareFront();

    // Called with the frame's drawing done, just before the swap.
    static void keepShown();

private:
    void makeFront();
    void keep();

    // The frame's copy and the one the next swap fills.
    RefPtr<FrameBuffer> front_[2];
    int used_ = 0;
    bool frontRead_ = false, nextKept_ = false;
    bool frontStarted_ = false, usedValid_ = false;
    uint32_t usedFrame_ = 0;
    RefPtr<FrameBuffer> back_;
    bool backMade_ = false;
    uint32_t backFrame_ = 0;
};

// The draw order: ascending draw priority, equal priorities by serial.
void sortForDraw(std::vector<GameObject*>& drawList);

// The score, chain and boss state shown by the play overlay of the arcade layer.
class IPlayOverlay {
public:
    virtual ~IPlayOverlay() = default;
    virtual float getFade() = 0;
    virtual void update() {}
    virtual void draw(int64_t score, int32_t hitChain, bool bossMode, float fade) = 0;
};

// Right end of the chain bar for the frames the chain has left (14 to 62).
float chainGaugeRight(uint32_t framesLeft);

// The head-up display in a 640 x 480 screen projection: the overlay with the
// shown score, then the chain gauge while a chain runs.
void drawHud(IPlayOverlay* overlay, const GameScore& score, uint32_t frame);

// One frame: camera, light, the draw list in draw order, then the head-up
// display and, in replays, the how-to-play overlay.
struct GameFrameDraw {
    vek::Camera* camera = nullptr;
    vek::Light* light = nullptr;
    std::vector<GameObject*>* drawList = nullptr;
    IPlayOverlay* overlay = nullptr;
    const GameScore* score = nullptr;
    uint32_t frame = 0;
    bool replay = false;
    std::function<void()> drawHowToPlay;
    // Called before each object of the draw list and, with null, before the
    // head-up display (a benchmark's timing; draws nothing).
    std::function<void(GameObject*)> probe;
};
void drawGameFrame(const GameFrameDraw& d);

// The frame's draw list drawn before the first frame into one pixel of the
// back buffer, once as it is and then with 1, 2, ... more packed lights on up
// to the table's end: the driver builds the shader variants of the states
// drawn then, not in the play's frames, each set of the other fixed lights
// on too. The frame copies, the trail and the glows are left out (they keep
// pictures from draw to draw); what counts or eases from draw to draw keeps
// its value (drawWarmingUp). Returns the time taken, ms.
double warmUpGameFrame(const GameFrameDraw& d);

} // namespace strivalon
