/*
 * Keeps the layers of the world tree alive by reference count and caches their world inverses. The
 * root layer is made on first request and replaced when the current Game changes; other layers
 * attach to it at construction and scrolled ones drift with the stage.
 */
#include "game/objects/layer.h"

#include "game/frame/play/game_interface.h"
#include "game/frame/play/scrollstate.h"

namespace strivalon {

namespace {
Globals* globalsInstance = nullptr;
IGame* globalsGame = nullptr;   // the Game the root was made for

void join(GameObject* o) {
    if (IGame* g = getGame()) g->addObject(o);
}
} // namespace

// ---- LayerBase

LayerBase::LayerBase() { join(this); }

// Only the step to exactly 0 sends the kill; a further release goes below 0 and sends nothing.
void LayerBase::release() {
    if (--refCount_ == 0)
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, this);
}

void LayerBase::sync() {
    processMessages();
    inverse_ = getMatrix();
    inverse_.invert();
}

std::string LayerBase::dump() {
    std::string s = HavePosition<ILayer>::dump();
    appendf(s, "  ref: %d\n", static_cast<int>(refCount_));
    return s;
}

// ---- layers

Layer::Layer() { setParent(findLayer(getGlobals())); }

RotLayer::RotLayer() { setAxis(vek::vector4(0.0f, 0.0f, 1.0f, 1.0f)); }

ChildRotLayer::ChildRotLayer() { setAxis(vek::vector4(0.0f, 0.0f, 1.0f, 1.0f)); }

ScrolledLayer::ScrolledLayer() {
    setBound(vek::Box(vek::vector4(-2000.0f, -2000.0f, -2000.0f), vek::vector4(2000.0f, 2000.0f, 2000.0f)));
}

// The scroll step is in world space, so the parent's inverse brings it into the parent's space
// before it is added to the relative position.
void ScrolledLayer::scroll() {
    const vek::vector4 r = getRelativePosition();
    const vek::vector4 d = vek::matrix44::transform(getParentInverseMatrix(), scrollStep);
    setPosition(vek::vector4(r.x + d.x, r.y + d.y, r.z + d.z, r.w));
}

void ScrolledLayer::onUpdate(UpdateMessage* m) {
    HaveBoxBound<Layer>::onUpdate(m);
    scroll();
}

// ---- Globals

Globals::Globals() { setRefCount(1); }

// The check keeps an old root, destroyed late, from clearing the pointer to its successor.
Globals::~Globals() {
    if (globalsInstance == this) globalsInstance = nullptr;
}

Globals* getGlobals() {
    // A root left over from a Game that ended without disposing of its
    // objects is not reused.
    if (!globalsInstance || globalsGame != getGame()) {
        globalsGame = getGame();
        globalsInstance = new Globals();
    }
    return globalsInstance;
}

// ---- Optional

Optional::Optional() { join(this); }

} // namespace strivalon
