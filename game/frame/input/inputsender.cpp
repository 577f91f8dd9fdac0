/*
 * Builds one input word per call by merging keyboard, pad, mouse buttons and at most one queued
 * turn word. makeInputWord refills turnQueue only when it is empty, by comparing the player's
 * facing with the stick or pointer direction. Its readings come through an IInputStateSource; the
 * live one prefers the installed hooks and falls back to defaults when there is no client or
 * config.
 */
#include "game/frame/input/inputsender.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cmath>

#include "game/frame/draw/camera.h"
#include "game/frame/config/config.h"
#include "game/frame/input/inputclient.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/player.h"

namespace strivalon {

std::function<bool(int32_t, SenderPlayer&)> LiveInputStateSource::playerLookup;
std::function<vek::vector2()> LiveInputStateSource::pointerSource;

void LiveInputStateSource::readPad(PadState& out) { readPadState(out); }

vek::vector2 LiveInputStateSource::getPointer()
{
    if (pointerSource) return pointerSource();
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return vek::vector2(static_cast<float>(x), static_cast<float>(y));
}

uint8_t LiveInputStateSource::getMouseButtons() { return SDL_GetMouseState(nullptr, nullptr); }

uint16_t LiveInputStateSource::getKeyboardWord() { return getKeyboardInput(); }

uint16_t LiveInputStateSource::getPadWord() { return getPadInput(); }

bool LiveInputStateSource::getPlayer(int32_t session, SenderPlayer& out)
{
    if (playerLookup) return playerLookup(session, out);
    IGame* g = getGame();
    IPlayer* p = g ? g->getPlayer(session) : nullptr;
    if (!p) return false;
    out.position = p->getPosition();
    out.direction = *p->getDirection();
    out.turnStep = p->turnStep;
    return true;
}

vek::vector2 LiveInputStateSource::project(const vek::vector4& position) { return projectToScreen(position); }

int32_t LiveInputStateSource::getInputDelay()
{
    std::shared_ptr<IInputClient> c = getInputClient();
    return c ? c->getInputDelay() : 0;
}

int32_t LiveInputStateSource::getStickThreshold()
{
    const IConfig* c = inputSources().config;
    return c ? c->threshold2 : 15000;
}

int32_t LiveInputStateSource::getLocalSessionIndex()
{
    std::shared_ptr<IInputClient> c = getInputClient();
    return c ? c->getLocalSessionIndex() : 0;
}

float angleBetween2(const vek::vector2& a, const vek::vector2& b)
{
    const float la = std::sqrt(a.x * a.x + a.y * a.y), lb = std::sqrt(b.x * b.x + b.y * b.y);
    const float c = (a.x * b.x + a.y * b.y) / (la * lb);
    return std::acos(std::max(-1.0f, std::min(1.0f, c)));
}

namespace {
float length(const vek::vector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
vek::vector2 normalized(const vek::vector2& v)
{
    const float l = length(v);
    return l > 0.0f ? vek::vector2(v.x / l, v.y / l) : vek::vector2();
}
} // namespace

InputStateSender::InputStateSender(IInputStateSource* source)
    : source_(source ? source : new LiveInputStateSource), ownsSource_(source == nullptr)
{
    // Starting from the present pointer keeps the first call from taking its distance from (0, 0)
    // as a mouse move.
    const vek::vector2 p = source_->getPointer();
    lastPointerX_ = p.x;
    lastPointerY_ = p.y;
    session_ = source_->getLocalSessionIndex();
}

InputStateSender::~InputStateSender()
{
    if (ownsSource_) delete source_;
}

uint16_t InputStateSender::makeInputWord()
{
    PadState pad;
    source_->readPad(pad);
    const vek::vector2 s(static_cast<float>(pad.x), -static_cast<float>(pad.y));
    const vek::vector2 p = source_->getPointer();

    SenderPlayer player;
    // A new plan waits until the queue has run out, since the facing does not yet show the turns
    // still queued and they would be counted twice.
    if (turnQueue.empty() && source_->getPlayer(session_, player)) {
        const vek::vector2 q = source_->project(player.position);
        const vek::vector2 f = normalized(vek::vector2(player.direction.x, player.direction.y));
        vek::vector2 t;
        bool stick = false, mouse = false;
        if (length(s) > static_cast<float>(source_->getStickThreshold())) {
            t = normalized(s);
            stick = true;
        }
        const float dx = p.x - lastPointerX_, dy = p.y - lastPointerY_;
        // The stored pointer changes only when this fires, so slow motion adds up: steps of 2
        // pixels give 2, 4, then 6, and the third one counts. A pointer move replaces the stick's
        // direction.
        if (std::sqrt(dx * dx + dy * dy) > 4.0f) {
            t = normalized(vek::vector2(p.x - q.x, p.y - q.y));
            t.y = -t.y;   // screen y grows downwards
            mouse = true;
            lastPointerX_ = p.x;
            lastPointerY_ = p.y;
        }
        // No wanted direction, no facing or no step: nothing to plan.
        if ((stick || mouse) && length(t) > 0.0f && length(f) > 0.0f && player.turnStep > 0.0f) {
            const float degrees = std::fabs(angleBetween2(t, f)) / 0.017453292f;
            // Truncation leaves a remainder under one step: 47 degrees at 10 per word gives n = 4,
            // and below 10 nothing is queued, so the ship does not swing around the target.
            const int n = static_cast<int>(degrees / player.turnStep);
            if (n >= 1) {
                // The sign of the cross product picks the side: facing (0, 1) and wanted (1, 0)
                // give -1, clockwise. A result of 0 also turns clockwise.
                const uint16_t w = f.x * t.y - f.y * t.x > 0.0f ? kTurnCounterClockwise : kTurnClockwise;
                const int32_t k = source_->getInputDelay();
                // A held stick is read again next call, so one word is enough. A pointer move is
                // seen once and needs the whole turn queued. With a delay, k zero words follow to
                // let the turns take effect before the next plan: n = 4, k = 2 queues four turns
                // and two zeros.
                if (k == 0 && stick) {
                    turnQueue.push_back(w);
                } else {
                    turnQueue.insert(turnQueue.end(), n, w);
                    turnQueue.insert(turnQueue.end(), std::max(k, 0), 0);
                }
            }
        }
    }

    uint16_t turn = 0;
    if (!turnQueue.empty()) {
        turn = turnQueue.front();
        turnQueue.pop_front();
    }
    const uint8_t b = source_->getMouseButtons();
    uint16_t mouseBits = 0;
    // Only the first held button in the order left, right, middle counts; the bits are those of
    // buttons 0, 1 and 3.
    if (b & SDL_BUTTON(SDL_BUTTON_LEFT)) mouseBits = 0x10;
    else if (b & SDL_BUTTON(SDL_BUTTON_RIGHT)) mouseBits = 0x20;
    else if (b & SDL_BUTTON(SDL_BUTTON_MIDDLE)) mouseBits = 0x80;
    return static_cast<uint16_t>(source_->getKeyboardWord() | source_->getPadWord() | mouseBits | turn);
}

} // namespace strivalon
