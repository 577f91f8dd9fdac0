/*
 * Gives game-world objects their serials, their message pass and their default reactions to kill,
 * destroy and call messages. One pass handles the queued messages in order through virtual
 * handlers, then clears each inUse flag so that the message can go back to its pool. Ending takes
 * two steps: a destroy message sets one flag and asks the messenger for a kill, and the kill
 * message sets the dead flag and empties the queue, which ends the pass.
 */
#include "game/objects/object.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/objects/properties.h"
#include "vek/collision.h"

namespace strivalon {

namespace {
std::atomic<int32_t> serialCounter{0};
std::atomic<int32_t> groupCounter{0};
} // namespace

std::string className(const std::type_info& t) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(t.name());
}

void appendf(std::string& out, const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    // Text of 255 characters still fits beside the terminator; 256 takes the second path, which
    // needs a fresh va_start because the first vsnprintf used up the list.
    if (static_cast<size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(&big[0], big.size(), fmt, ap);
    va_end(ap);
    big.resize(static_cast<size_t>(n));
    out += big;
}

// ---- Object

Object::Object() : serial_(newSerial()) {}

Object::~Object() = default;

void Object::dispose() { delete this; }

bool Object::call(const std::string&, const boost::any&) { return false; }

std::string Object::dump() { return className(typeid(*this)) + "\n"; }

int32_t Object::newSerial() { return ++serialCounter; }

// ---- HaveMessageQueue<Object>

void HaveMessageQueue<Object>::processMessages() {
    bool destroyHandled = false;
    // The length is read anew at every step: messages posted to self while
    // the pass runs are handled in the same pass; onKill empties the queue.
    size_t i = 0;
    try {
        for (; i < queue_.size(); ++i) {
            // A long queue's messages and their senders lie anywhere: asked
            // for a few messages ahead.
            if (i + 4 < queue_.size()) __builtin_prefetch(queue_[i + 4]);
            if (i + 2 < queue_.size()) __builtin_prefetch(queue_[i + 2]->from);
            Message* m = queue_[i];
            if (m->getType() == MESSAGE_DESTROY) {
                // Of several destroy messages in one pass only the first reaches its handler; the
                // rest are just released.
                if (!destroyHandled) {
                    destroyHandled = true;
                    handleMessage(m);
                }
            } else {
                handleMessage(m);
            }
            m->inUse.store(false, std::memory_order_release);
        }
    } catch (...) {
        // A throwing handler: what was handled, and the message that threw,
        // leave the queue and go back to their pools; the rest stay queued.
        const size_t done = std::min(i + 1, queue_.size());
        // If the third of five messages throws, done is 3 and two stay; if its handler had already
        // emptied the queue, done is 0.
        for (size_t k = 0; k < done; ++k) queue_[k]->inUse.store(false, std::memory_order_release);
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(done));
        throw;
    }
    queue_.clear();
}

void HaveMessageQueue<Object>::handleMessage(Message* m) {
    switch (m->getType()) {
    case MESSAGE_CONSTRUCT: onConstruct(static_cast<ConstructMessage*>(m)); break;
    case MESSAGE_UPDATE: onUpdate(static_cast<UpdateMessage*>(m)); break;
    case MESSAGE_KILL: onKill(static_cast<KillMessage*>(m)); break;
    case MESSAGE_DAMAGE: onDamage(static_cast<DamageMessage*>(m)); break;
    case MESSAGE_DESTROY: onDestroy(static_cast<DestroyMessage*>(m)); break;
    case MESSAGE_COLLIDE: onCollide(static_cast<CollideMessage*>(m)); break;
    case MESSAGE_ACCEL: onAccel(static_cast<AccelMessage*>(m)); break;
    case MESSAGE_CALL: onCall(static_cast<CallMessage*>(m)); break;
    default: break;
    }
}

void HaveMessageQueue<Object>::releaseQueue() {
    for (Message* m : queue_) m->inUse.store(false, std::memory_order_release);
    queue_.clear();
}

// ---- GameObject

GameObject::GameObject() {
    IGame* game = getGame();
    IThreadSpecificMethod* tsm = game ? game->getThreadSpecificMethod() : nullptr;
    setThreadSpecificMethod(tsm);
    // The message waits in the queue for a later pass, when the derived constructors have finished
    // and onConstruct reaches their override.
    if (tsm) tsm->construct(nullptr, this);
}

GameObject::~GameObject() {
    if (disposed_) return;
    if (IGame* g = getGame()) g->forgetObject(this);
}

void GameObject::refreshLazyState() {
    getPosition();
    getMatrix();
    // The getters are called only to fill their caches. The cast requires that whatever reports
    // TYPE_SOLID derives from Solid.
    if (isSolid(this))
        if (vek::ICollisionModel* m = static_cast<Solid*>(this)->getCollisionModel()) m->getBoundingBox();
}

void GameObject::dispose() {
    // Set before the delete, because the destructor reads it to decide whether the Game must
    // forget the object.
    disposed_ = true;
    Object::dispose();
}

void GameObject::onKill(KillMessage*) {
    // Pairs with the acquire in isDead(), so a thread that sees the flag also sees what was
    // written before it.
    dead_.store(true, std::memory_order_release);
    releaseQueue();
}

void GameObject::onDestroy(DestroyMessage* m) {
    // dead_ stays false until the kill message is handled; with no messenger only this flag
    // changes.
    destroyed_.store(true, std::memory_order_release);
    if (IThreadSpecificMethod* tsm = getThreadSpecificMethod()) tsm->kill(m->from, this);
}

void GameObject::onCall(CallMessage* m) {
    static const boost::any empty;
    call(m->name, m->value ? *m->value : empty);
}

void GameObject::sendDamage(GameObject* from, GameObject* to, float amount, GameObject* source) {
    if (IThreadSpecificMethod* tsm = getThreadSpecificMethod()) tsm->damage(from, to, amount, source);
}

// ---- Solid

Solid::Solid() : group_(newGroup()) {}

bool Solid::call(const std::string& name, const boost::any& value) {
    if (name == "setGroup") {
        // Goes through the virtual setter, so a subclass's override also sees groups set by name.
        setGroup(takeValue<int32_t>(value));
        return true;
    }
    return false;
}

int32_t Solid::newGroup() { return ++groupCounter; }

} // namespace strivalon
