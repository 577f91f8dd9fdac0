#pragma once
// An actor that rides along with the scroll: the scenes of stages 2 and 4
// derive their watchers and generators from it.
#include "game/enemies/common.h"
#include "game/objects/layer.h"
#include "game/objects/position.h"

namespace strivalon {

class ScrolledActor : public HaveParent<Actor> {
public:
    // The relative position moves by the scroll vector in the parent's
    // coordinates; concrete actors call it once a frame from their update.
    virtual void followScroll() { strivalon::followScroll(this); }
};

} // namespace strivalon
