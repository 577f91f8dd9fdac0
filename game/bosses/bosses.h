#pragma once
// The seven boss factories: each builds its boss (which joins the Game) and
// returns it, or null when it could not be built.
#include "game/objects/object.h"

namespace strivalon {
namespace stage1 { GameObject* createBoss(); }
namespace stage2 { GameObject* createBoss(); }
namespace stage3 { GameObject* createBoss(); }
namespace stage4 { GameObject* createBoss(); }
namespace stage5 { GameObject* createBoss(); }
namespace stage2ex { GameObject* createBoss(); }
namespace stage4ex { GameObject* createBoss(); }
} // namespace strivalon
