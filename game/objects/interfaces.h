#pragma once
// Interfaces of the object families: effects, bullets, layers, enemies,
// ground pieces and the player ship.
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

class IEnemy : public Solid {
public:
    int32_t getType() override { return TYPE_SOLID | TYPE_ENEMY; }
};

class IGround : public Solid {
public:
    int32_t getType() override { return TYPE_SOLID | TYPE_GROUND; }
};

// The player ship as other objects see it.
class IPlayer : public Solid {
public:
    int32_t getType() override { return TYPE_SOLID | TYPE_PLAYER; }
    // Facing, unit x, y, z; w 1.
    virtual vek::vector4* getDirection() = 0;
    virtual int32_t getChargeLevel() = 0;
    virtual float getCharge() = 0;
    virtual void setPosition(const vek::vector4& p) = 0;
    virtual void setCharge(float charge) = 0;
    virtual void setInvincible(int32_t frames) = 0;
    virtual float getLife() = 0;
    virtual void setContinueCount(int32_t) {}

    float turnStep = 6.0f;   // degrees per turn word
};

inline IPlayer* asPlayer(GameObject* o) { return isPlayer(o) ? static_cast<IPlayer*>(o) : nullptr; }

inline ILayer* asLayer(GameObject* o) { return isLayer(o) ? static_cast<ILayer*>(o) : nullptr; }

// The object itself or its closest ancestor with the solid (layer) flag; null when none.
GameObject* findSolid(GameObject* o);
GameObject* findLayer(GameObject* o);

// The object of that serial while it lives in the Game; null once it is
// dead or gone (its storage is never read then).
GameObject* liveBySerial(int32_t serial);

// A number from the Game's random source (0 without a Game); main thread only.
float gameRandom();

} // namespace strivalon
