#pragma once
// Interfaces of the object families: effects, bullets and layers.
#include "game/objects/object.h"
#include "vek/matrix.h"

namespace strivalon {

class IEffect : public GameObject {
public:
    int32_t getType() override { return TYPE_EFFECT; }
};

class IBullet : public GameObject {
public:
    int32_t getType() override { return TYPE_BULLET; }
};

// A node of the world tree that children follow; kept alive by their references.
class ILayer : public GameObject {
public:
    int32_t getType() override { return TYPE_LAYER; }
    virtual void retain() = 0;
    virtual void release() = 0;
    virtual vek::matrix44& getInverseMatrix() = 0;
};

inline ILayer* asLayer(GameObject* o) { return isLayer(o) ? static_cast<ILayer*>(o) : nullptr; }

// The object itself or its closest ancestor with the solid (layer) flag; null when none.
GameObject* findSolid(GameObject* o);
GameObject* findLayer(GameObject* o);

// A number from the Game's random source (0 without a Game); main thread only.
float gameRandom();

} // namespace strivalon
