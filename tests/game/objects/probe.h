#pragma once
// A plain game object that records what it handles.
#include <string>
#include <vector>

#include "game/frame/play/messenger.h"
#include "game/objects/object.h"

namespace test {

class Probe : public strivalon::GameObject {
public:
    vek::vector4& getPosition() override { return pos; }
    vek::matrix44& getMatrix() override { return mat; }
    void handleMessage(strivalon::Message* m) override {
        handled.push_back(m->getType());
        strivalon::GameObject::handleMessage(m);
    }
    void onUpdate(strivalon::UpdateMessage*) override {
        // Posting to self from a handler: handled in the same pass.
        if (postSelfOnUpdate) getThreadSpecificMethod()->accel(this, this, vek::vector4());
    }
    void onDamage(strivalon::DamageMessage* m) override { lastFrom = m->from; lastSource = m->source; }

    vek::vector4 pos;
    vek::matrix44 mat;
    std::vector<int> handled;
    bool postSelfOnUpdate = false;
    strivalon::GameObject* lastFrom = nullptr;
    strivalon::GameObject* lastSource = nullptr;
};

} // namespace test
