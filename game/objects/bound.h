#pragma once
// A world box outside which an object removes itself.
#include <utility>

#include "game/frame/play/messenger.h"
#include "game/objects/object.h"
#include "vek/box.h"

namespace strivalon {

template <class T>
class HaveBoxBound : public T {
public:
    template <class... A>
    explicit HaveBoxBound(A&&... a) : T(std::forward<A>(a)...), bound_(vek::vector4(1500.0f, 1500.0f, 1500.0f)) {}

    // A KillMessage to itself once the bound no longer strictly holds the position.
    virtual void checkBound() {
        if (!bound_.isInside(this->getPosition()))
            if (IThreadSpecificMethod* t = this->getThreadSpecificMethod()) t->kill(nullptr, this);
    }
    void onUpdate(UpdateMessage* m) override {
        checkBound();
        T::onUpdate(m);
    }

    const vek::Box& getBound() const { return bound_; }
    void setBound(const vek::Box& b) { bound_ = b; }

private:
    vek::Box bound_;
};

} // namespace strivalon
