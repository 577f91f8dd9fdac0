#include <gtest/gtest.h>
#include <SDL/SDL.h>

#include <cmath>
#include <cstring>

#include "game/frame/input/inputsender.h"

using namespace strivalon;

namespace {

class FakeSource : public IInputStateSource {
public:
    void readPad(PadState& out) override
    {
        std::memset(&out, 0, sizeof out);
        out.x = stickX;
        out.y = stickY;
    }
    vek::vector2 getPointer() override { return pointer; }
    uint8_t getMouseButtons() override { return buttons; }
    uint16_t getKeyboardWord() override { return keyboard; }
    uint16_t getPadWord() override { return pad; }
    bool getPlayer(int32_t, SenderPlayer& out) override
    {
        out = player;
        return hasPlayer;
    }
    vek::vector2 project(const vek::vector4& p) override { return vek::vector2(320 + p.x, 240 - p.y); }
    int32_t getInputDelay() override { return delay; }
    int32_t getStickThreshold() override { return 15000; }
    int32_t getLocalSessionIndex() override { return 0; }

    int32_t stickX = 0, stickY = 0;
    vek::vector2 pointer{320, 240};
    uint8_t buttons = 0;
    uint16_t keyboard = 0, pad = 0;
    bool hasPlayer = true;
    SenderPlayer player;
    int32_t delay = 0;
};

// Ship at the screen centre facing +x, 3 degrees a turn word.
FakeSource shipFacingRight()
{
    FakeSource s;
    s.player.position = vek::vector4(0, 0, 0, 1);
    s.player.direction = vek::vector4(1, 0, 0, 0);
    s.player.turnStep = 3.0f;
    return s;
}

} // namespace

TEST(InputSender, MouseAimQueuesTheWholeTurn)
{
    struct Case {
        vek::vector2 pointer;
        uint16_t word;
        size_t words;
    };
    // Pointer above the ship (screen y up is world y up): 90 degrees counter-clockwise.
    const Case cases[] = {
        {{320, 100}, 0x100, 30},
        {{320, 380}, 0x200, 30},
        {{100, 240}, 0x200, 60},   // straight behind: 180 degrees
        {{400, 238}, 0, 0},        // about 1.4 degrees: less than a step
    };
    for (const Case& c : cases) {
        FakeSource s = shipFacingRight();
        InputStateSender sender(&s);
        s.pointer = c.pointer;
        const uint16_t first = sender.makeInputWord();
        EXPECT_EQ(first, c.word) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(sender.turnQueue.size() + (first ? 1 : 0), c.words);
        // The queue drains one word a frame, and then nothing more is planned
        // until the pointer moves again.
        size_t sent = first ? 1 : 0;
        for (int i = 0; i < 100; ++i)
            if (sender.makeInputWord() == c.word && c.word) ++sent;
        EXPECT_EQ(sent, c.words);
    }
}

TEST(InputSender, StickTurnsOneStepPerFrameAndDelayAddsBlanks)
{
    FakeSource s = shipFacingRight();
    InputStateSender sender(&s);
    s.stickY = -30000;   // up
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sender.makeInputWord(), 0x100);
        EXPECT_TRUE(sender.turnQueue.empty());
    }
    s.stickY = -10000;   // inside the threshold
    EXPECT_EQ(sender.makeInputWord(), 0);

    // With an input delay the stick plans the whole turn, then k blank words.
    FakeSource d = shipFacingRight();
    d.delay = 2;
    d.stickY = 30000;
    InputStateSender delayed(&d);
    EXPECT_EQ(delayed.makeInputWord(), 0x200);
    ASSERT_EQ(delayed.turnQueue.size(), 31u);
    EXPECT_EQ(delayed.turnQueue[28], 0x200);
    EXPECT_EQ(delayed.turnQueue[29], 0);
    EXPECT_EQ(delayed.turnQueue[30], 0);
}

TEST(InputSender, SmallPointerMovesAndDegenerateDirectionsPlanNothing)
{
    FakeSource s = shipFacingRight();
    InputStateSender sender(&s);
    s.pointer = vek::vector2(323, 243);   // 4.24 units
    EXPECT_EQ(sender.makeInputWord(), 0x200);   // counts: more than 4
    sender.turnQueue.clear();

    FakeSource t = shipFacingRight();
    InputStateSender still(&t);
    t.pointer = vek::vector2(322.4f, 243.2f);   // exactly 4 units
    EXPECT_EQ(still.makeInputWord(), 0);

    // Pointer exactly on the ship, a ship without facing, a zero step: no NaN, no turn.
    for (int k = 0; k < 3; ++k) {
        FakeSource z = shipFacingRight();
        InputStateSender zs(&z);
        z.pointer = vek::vector2(100, 100);
        if (k == 0) z.player.position = vek::vector4(-220, 140, 0, 1);
        if (k == 1) z.player.direction = vek::vector4(0, 0, 1, 0);
        if (k == 2) z.player.turnStep = 0.0f;
        EXPECT_EQ(zs.makeInputWord(), 0) << k;
        EXPECT_TRUE(zs.turnQueue.empty()) << k;
    }
    // Rounding can push the cosine past 1; the angle stays 0.
    const float a = 15 * 0.0137f, b = a * 3.0f;   // cosine rounds to 1.00000012
    EXPECT_EQ(angleBetween2(vek::vector2(a, a), vek::vector2(b, b)), 0.0f);
    EXPECT_FALSE(std::isnan(angleBetween2(vek::vector2(1e-20f, 0), vek::vector2(-1, 1e-30f))));
}

TEST(InputSender, ButtonsKeysAndPadWithoutPlayer)
{
    FakeSource s = shipFacingRight();
    InputStateSender sender(&s);
    s.pointer = vek::vector2(320, 100);
    EXPECT_EQ(sender.makeInputWord(), 0x100);
    s.hasPlayer = false;   // the queued turn still goes out
    s.keyboard = 0x01;
    s.pad = 0x40;
    struct Case {
        uint8_t buttons;
        uint16_t bits;
    };
    const uint8_t L = SDL_BUTTON(SDL_BUTTON_LEFT), R = SDL_BUTTON(SDL_BUTTON_RIGHT), M = SDL_BUTTON(SDL_BUTTON_MIDDLE);
    for (const Case& c : {Case{0, 0}, Case{L, 0x10}, Case{R, 0x20}, Case{M, 0x80}, Case{uint8_t(L | R), 0x10},
                          Case{uint8_t(R | M), 0x20}}) {
        s.buttons = c.buttons;
        EXPECT_EQ(sender.makeInputWord(), 0x01 | 0x40 | c.bits | 0x100) << int(c.buttons);
    }
    sender.turnQueue.clear();
    s.buttons = 0;
    s.pointer = vek::vector2(0, 0);
    EXPECT_EQ(sender.makeInputWord(), 0x41);
}
