/*
 * Makes players through a replaceable factory, keeps one shared set of play-end actions, and
 * provides a stage that enlists itself with the running Game, if there is one.
 */
#include "game/frame/play/game_standins.h"

#include "game/objects/player.h"

#include "game/frame/play/game_interface.h"
#include "game/objects/properties.h"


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

// Handed out by reference: an assignment through it changes what later createPlayer() calls use.
PlayerFactory& playerFactory() {
    static PlayerFactory f;
    return f;
}

IPlayer* createPlayer(int32_t session, const std::string& name, const RefPtr<InputStream>& stream) {
    // A factory that tests false leaves the work to createShip().
    if (const PlayerFactory& f = playerFactory()) return f(session, name, stream);
    return createShip(session, name, stream);
}

PlayEndActions& playEndActions() {
    // Built on the first call, then shared by every caller.
    static PlayEndActions a;
    return a;
}

} // namespace strivalon
