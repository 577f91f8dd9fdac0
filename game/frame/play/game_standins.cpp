#include "game/frame/play/game_standins.h"

#include "game/frame/play/game_interface.h"
#include "game/objects/properties.h"
#include "game/frame/input/inputsender.h"

#include <cmath>

namespace strivalon {

StageStandIn::StageStandIn(int32_t position) : course_(position) {
    if (IGame* g = getGame()) g->addObject(this);
}

bool StageStandIn::call(const std::string& name, const boost::any& value) {
    if (name == "setSceneCount") {
        scene_ = takeValue<int32_t>(value);
        return true;
    }
    return GameObject::call(name, value);
}

PlayerFactory& playerFactory() {
    static PlayerFactory f;
    return f;
}

IPlayer* createPlayer(int32_t session, const std::string& name, const RefPtr<InputStream>& stream) {
    if (const PlayerFactory& f = playerFactory()) return f(session, name, stream);
    return new MinimalPlayer(session, name, stream);
}

PlayEndActions& playEndActions() {
    static PlayEndActions a;
    return a;
}

MinimalPlayer::MinimalPlayer(int32_t session, const std::string& name, const RefPtr<InputStream>& stream)
    : session_(session), name_(name), stream_(stream), model_(position_, 8.0f) {
    if (IGame* g = getGame()) g->addObject(this);
}

void MinimalPlayer::setPosition(const vek::vector4& p) {
    position_ = p;
    model_.set(p, 8.0f);
}

void MinimalPlayer::onUpdate(UpdateMessage*) {
    const uint16_t w = stream_ ? stream_->getCurrent() : 0;
    float a = 0.0f;
    if (w & kTurnCounterClockwise) a = turnStep;
    else if (w & kTurnClockwise) a = -turnStep;
    if (a == 0.0f) return;
    const float r = a * 0.017453292f, c = std::cos(r), s = std::sin(r);
    const float x = direction_.x * c - direction_.y * s, y = direction_.x * s + direction_.y * c;
    direction_.x = x;
    direction_.y = y;
}

} // namespace strivalon
