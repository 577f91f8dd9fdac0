/*
 * Gives back one reference; the last one deletes the object.
 */
#include "game/objects/refcounter.h"

namespace strivalon {

void RefCounter::release() {
    if (--refCount_ == 0) delete this;
}

} // namespace strivalon
