// The live input word of this machine's player: keyboard, pad and mouse
// buttons, plus turn bits that turn the ship towards the stick or the mouse
// pointer one step per frame.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>

#include "game/frame/input/input.h"
#include "game/objects/refcounter.h"
#include "vek/vector.h"

namespace strivalon {

enum : uint16_t {
    kTurnCounterClockwise = 0x100,
    kTurnClockwise = 0x200,
};

// What the sender needs of the player it steers.
struct SenderPlayer {
    vek::vector4 position;
    vek::vector4 direction;   // facing
    float turnStep = 0.0f;    // degrees per turn word
};

// Where the sender reads its inputs; the live source reads SDL, the pad, the
// current input client and the Game.
class IInputStateSource {
public:
    virtual ~IInputStateSource() = default;
    virtual void readPad(PadState& out) = 0;
    virtual vek::vector2 getPointer() = 0;
    virtual uint8_t getMouseButtons() = 0;   // SDL_BUTTON masks
    virtual uint16_t getKeyboardWord() = 0;
    virtual uint16_t getPadWord() = 0;
    // False when the session has no live player.
    virtual bool getPlayer(int32_t session, SenderPlayer& out) = 0;
    // Position in the 640 x 480 virtual screen.
    virtual vek::vector2 project(const vek::vector4& position) = 0;
    virtual int32_t getInputDelay() = 0;
    virtual int32_t getStickThreshold() = 0;
    virtual int32_t getLocalSessionIndex() = 0;
};

// The live source. The player is the current Game's getPlayer unless a
// lookup is set; the pointer is the application's once it sets one, else SDL's.
class LiveInputStateSource : public IInputStateSource {
public:
    static std::function<bool(int32_t session, SenderPlayer& out)> playerLookup;
    static std::function<vek::vector2()> pointerSource;

    void readPad(PadState& out) override;
    vek::vector2 getPointer() override;
    uint8_t getMouseButtons() override;
    uint16_t getKeyboardWord() override;
    uint16_t getPadWord() override;
    bool getPlayer(int32_t session, SenderPlayer& out) override;
    vek::vector2 project(const vek::vector4& position) override;
    int32_t getInputDelay() override;
    int32_t getStickThreshold() override;
    int32_t getLocalSessionIndex() override;
};

// Angle in radians between two non-zero vectors; the cosine is clamped, so
// rounding never takes it outside acos's domain.
float angleBetween2(const vek::vector2& a, const vek::vector2& b);

class InputStateSender : public RefCounter {
public:
    // Null: the live source (owned by the sender).
    explicit InputStateSender(IInputStateSource* source = nullptr);
    ~InputStateSender() override;

    uint16_t makeInputWord();

    std::deque<uint16_t> turnQueue;

private:
    IInputStateSource* source_;
    bool ownsSource_;
    float lastPointerX_ = 0.0f, lastPointerY_ = 0.0f;
    int32_t session_ = 0;
};

} // namespace strivalon
