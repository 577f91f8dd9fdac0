/*
 * Asks one messenger to destroy each of three entries; without a messenger nothing happens.
 */
#include "game/objects/objectarrays.h"

#include "game/frame/play/messenger.h"

namespace strivalon {

void destroyAll(GameObject* (&objects)[3], IThreadSpecificMethod* messenger) {
    if (!messenger) return;
    for (GameObject* o : objects) messenger->destroy(nullptr, o, 0);
}

} // namespace strivalon
