#pragma once
#include <cstddef>

#include "game/objects/object.h"

namespace strivalon {

// Sets the entries whose objects have died to null; returns how many were
// cleared by this call.
template <class T, size_t N>
int clearDead(T* (&objects)[N]) {
    int cleared = 0;
    for (size_t i = 0; i < N; ++i) {
        if (objects[i] && objects[i]->isDead()) {
            objects[i] = nullptr;
            ++cleared;
        }
    }
    return cleared;
}

// Posts a DestroyMessage with no sender and value 0 to each entry.
void destroyAll(GameObject* (&objects)[3], IThreadSpecificMethod* messenger);

} // namespace strivalon
