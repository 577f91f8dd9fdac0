#include "game/stages/stage5/background.h"

namespace strivalon {
namespace stage5 {

Background::Background() { scenery = this; }

Background::~Background() {
    if (scenery == this) scenery = nullptr;
}

void Background::onUpdate(UpdateMessage* m) {
    BackgroundBase::onUpdate(m);
    if (collapsing_) collapse();
}

void Background::draw() { drawFadeOverlay(); }

void Background::collapse() { ++collapseCount_; }

} // namespace stage5
} // namespace strivalon
