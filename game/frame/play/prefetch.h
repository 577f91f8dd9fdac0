#pragma once
// Asking for the lines of objects a walk comes to next: what other processors
// wrote last is a miss, however the walk goes.
#include <cstddef>
#include <vector>

#include "game/frame/play/message.h"
#include "game/objects/object.h"

namespace strivalon {

// Lines the walk will write (queues, state, cached matrices, messages'
// marks): asked for to be written, or each would be fetched once more.
inline void prefetchForWrite(const void* p) {
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 1);
#endif
}
inline void prefetchLines(const void* p, int lines) {
    for (int k = 0; k < lines; ++k) prefetchForWrite(static_cast<const char*>(p) + 64 * k);
}

// For a walk of list[i] in [.., end): the first lines of the objects a few
// places ahead, their queues and first messages once those lines are in.
const size_t kAhead = 8;
// The first messages queued at the object two places ahead.
inline void prefetchFirstMessages(const std::vector<GameObject*>& list, size_t i, size_t end) {
    if (i + 2 < end) {
        const MessageQueue& q = list[i + 2]->getQueue();
        for (size_t k = 0; k < q.size() && k < 4; ++k) prefetchLines(q[k], 2);
    }
}
inline void prefetchAhead(const std::vector<GameObject*>& list, size_t i, size_t end) {
    if (i + kAhead < end) prefetchLines(list[i + kAhead], 4);
    if (i + kAhead / 2 < end) {
        // Also when empty: a post may be the first message into it.
        const MessageQueue& q = list[i + kAhead / 2]->getQueue();
        if (q.capacity() != 0) prefetchForWrite(q.data());
    }
    prefetchFirstMessages(list, i, end);
}

} // namespace strivalon
