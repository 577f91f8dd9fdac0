#pragma once
// Layers: the inner nodes of the world tree, alive while children hold them;
// the root layer; plain positioned objects (stages, scenes, actors).
#include <string>

#include "game/objects/bound.h"
#include "game/objects/interfaces.h"
#include "game/objects/position.h"
#include "game/objects/spin.h"

namespace strivalon {

// A layer with its own count of references and a cached world inverse.
class LayerBase : public HavePosition<ILayer> {
public:
    // Joins the Game.
    LayerBase();

    void retain() override { ++refCount_; }
    // The release that brings the count to 0 sends the layer a KillMessage.
    void release() override;
    vek::matrix44& getInverseMatrix() override { return inverse_; }
    // Messages, then the inverse of the world matrix as they left it.
    void sync() override;
    std::string dump() override;

    int32_t getRefCount() const { return refCount_; }

protected:
    void setRefCount(int32_t n) { refCount_ = n; }

private:
    int32_t refCount_ = 0;
    vek::matrix44 inverse_;
};

typedef HaveParent<LayerBase> ChildLayer;

// A layer that starts as a child of the root layer.
class Layer : public ChildLayer {
public:
    Layer();
};

// Rotating layers turn about z (the random axis draws are consumed all the same).
class RotLayer : public HaveSpinAttrib<Layer> {
public:
    RotLayer();
};

class ChildRotLayer : public HaveSpinAttrib<ChildLayer> {
public:
    ChildRotLayer();
};

// A layer that moves through its parent's space by the scroll step and
// removes itself beyond +-2000.
class ScrolledLayer : public HaveBoxBound<Layer> {
public:
    ScrolledLayer();
    virtual void scroll();
    void onUpdate(UpdateMessage* m) override;
};

// The root layer at the world origin; one per Game, created on first use.
class Globals : public LayerBase {
public:
    ~Globals() override;

    vek::vector4& getPosition() override { return origin_; }
    vek::matrix44& getMatrix() override { return identity_; }
    vek::matrix44& getInverseMatrix() override { return identityInverse_; }
    // The root is never destroyed, so its children never are through it.
    void onDestroy(DestroyMessage*) override {}

private:
    friend Globals* getGlobals();
    Globals();

    vek::vector4 origin_;
    vek::matrix44 identity_, identityInverse_;
};

// The root layer; its first reference is its own, so children never release it to 0.
Globals* getGlobals();

// A plain positioned game object that joins the Game.
class Optional : public HavePosition<GameObject> {
public:
    Optional();
};

class Actor : public Optional {};

} // namespace strivalon
