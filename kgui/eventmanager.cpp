/*
 * Carries events from SDL and from windows to their listeners. Translated SDL input and events
 * sent by clients become heap objects, and posted ones wait in a queue. Dispatch takes them out in
 * order, walks the listener list of each code, applies pending raises, lets the application see
 * the event and releases it. Handlers may post, subscribe or destroy windows during the walk, so
 * the walk position and current event are members that client removal can correct.
 */
#include "kgui/eventmanager.h"

#include <algorithm>

#include <SDL.h>

#include "kgui/app.h"
#include "kgui/view.h"
#include "kgui/window.h"

namespace kgui {

namespace {

bool names(const Event* ev, const EventClient* client) {
    return (ev->source && static_cast<EventClient*>(ev->source) == client) ||
           (ev->target && static_cast<EventClient*>(ev->target) == client);
}

} // namespace

EventManager::~EventManager() { releaseQueued(); }

// A client is entered once per code, so subscribing twice does not deliver twice. New clients go
// to the end and hear events last.
void EventManager::addListener(EventClient* client, int code) {
    if (!client) return;
    std::vector<EventClient*>& list = listeners_[code];
    if (std::find(list.begin(), list.end(), client) == list.end()) list.push_back(client);
}

// Ownership passes to the queue.
void EventManager::post(Event* event) {
    if (!event) return;
    // The mutex is recursive because dispatch holds it while handlers run, and they post from the
    // same thread. A post from another thread waits until dispatch ends.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    queue_.push_back(event);
}

// Null if nobody has subscribed to the code. The result points at the live list, so it changes as
// clients come and go.
const std::vector<EventClient*>* EventManager::getListeners(int code) const {
    auto it = listeners_.find(code);
    return it == listeners_.end() ? nullptr : &it->second;
}

std::size_t EventManager::getQueueSize() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return queue_.size();
}

// Runs until the queue is empty, which includes events that handlers post on the way.
void EventManager::dispatch() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (dispatching_) return; // a handler calling dispatch again would reorder delivery
    dispatching_ = true;
    // A handler that throws leaves the manager usable: the event being
    // delivered is released and the next dispatch starts afresh.
    struct Reset {
        EventManager* m;
        ~Reset() {
            if (m->current_) m->current_->release();
            m->current_ = nullptr;
            m->walked_ = nullptr;
            m->dispatching_ = false;
        }
    } reset{this};
    while (!queue_.empty()) {
        Event* ev = queue_.front();
        queue_.pop_front();
        current_ = ev;

        // std::map keeps this reference valid when a handler subscribes to a code that has no list
        // yet.
        std::vector<EventClient*>& list = listeners_[ev->code];
        walked_ = &list;
        // Walk by index: clients added during delivery are appended and see this event.
        for (walkIndex_ = 0; walkIndex_ < static_cast<std::ptrdiff_t>(list.size()); ++walkIndex_) {
            EventClient* client = list[static_cast<std::size_t>(walkIndex_)];
            // A true result only raises a counter; the remaining listeners still get the event and
            // decide by the counts.
            if (client->handleEvent(ev)) {
                if (dynamic_cast<Panel*>(client))
                    ++ev->panelHandled;
                else
                    ++ev->windowHandled;
            }
        }
        walked_ = nullptr;

        // Done after the walk, since reordering the list during it would skip or repeat clients.
        // The last window raised ends up first: raising A and then B gives B, A and then the rest.
        for (std::size_t r = 0; r < raiseList.size(); ++r) {
            EventClient* w = raiseList[r];
            for (auto& entry : listeners_) {
                std::vector<EventClient*>& l = entry.second;
                l.erase(std::remove(l.begin(), l.end(), w), l.end());
                l.insert(l.begin(), w);
            }
        }
        raiseList.clear();

        // The application comes after the listeners, so it sees the final handled counts.
        if (App* app = App::getInstance()) app->handleEvent(ev);
        // Cleared before the release, so that the guard above does not release the same event
        // again.
        current_ = nullptr;
        ev->release();
    }
}

// Called from the client's destructor. Clears the client out of the listener lists, the pending
// raises, the queue and the event in delivery, so that no pointer to it is used later.
void EventManager::removeClient(EventClient* client) {
    if (!client) return;
    for (auto& entry : listeners_) {
        std::vector<EventClient*>& l = entry.second;
        // With the walk at index 2, erasing entry 1 moves old entry 3 into slot 2; the index drops
        // to 1 and the loop's increment brings it back to 2. Erasing entry 0 while at 0 gives -1,
        // which is why the index is signed.
        for (std::size_t i = 0; i < l.size();) {
            if (l[i] != client) {
                ++i;
                continue;
            }
            l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
            // Keep the walk of the list being delivered on the next client.
            if (&l == walked_ && static_cast<std::ptrdiff_t>(i) <= walkIndex_) --walkIndex_;
        }
    }
    raiseList.erase(std::remove_if(raiseList.begin(), raiseList.end(),
                                   [client](Window* w) {
                                       return static_cast<EventClient*>(w) == client;
                                   }),
                    raiseList.end());

    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end();) {
        // An event goes if either end is the client, even when the other end still lives.
        if (names(*it, client)) {
            (*it)->release();
            it = queue_.erase(it);
        } else {
            ++it;
        }
    }
    // The event being delivered must not keep naming a deleted window.
    if (current_) {
        // The current event itself survives, because the remaining listeners have yet to receive
        // it.
        if (current_->source && static_cast<EventClient*>(current_->source) == client)
            current_->source = nullptr;
        if (current_->target && static_cast<EventClient*>(current_->target) == client)
            current_->target = nullptr;
    }
}

// Windows are collected first and released afterwards, because destroying one erases entries from
// the queue this loop walks. A window with two queued closes is collected once, so it is released
// once.
void EventManager::releaseClosedWindows() {
    std::vector<Window*> closed;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (Event* ev : queue_)
            if (ev->code == EV_CLOSE && ev->source &&
                std::find(closed.begin(), closed.end(), ev->source) == closed.end())
                closed.push_back(ev->source);
    }
    // Each release takes the window's queued events with it.
    for (Window* w : closed) w->release();
}

void EventManager::releaseQueued() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    while (!queue_.empty()) {
        queue_.front()->release();
        queue_.pop_front();
    }
}

// Turns a button number into its bit, so 3 becomes 4 (right). Numbers outside 1 to 5 count as
// left.
int mapMouseButton(int b) {
    switch (b) {
    case 1: return MB_LEFT;
    case 2: return MB_MIDDLE;
    case 3: return MB_RIGHT;
    case 4: return MB_WHEEL_UP;
    case 5: return MB_WHEEL_DOWN;
    default: return MB_LEFT;
    }
}

// The caller owns the result, which is null for SDL events the toolkit has no use for. Without an
// App the focus targets are null.
Event* translateSdlEvent(const SDL_Event& e) {
    App* app = App::getInstance();
    Window* keyFocus = app ? app->getKeyboardFocus() : nullptr;
    Window* mouseFocus = app ? app->getMouseFocus() : nullptr;
    switch (e.type) {
    case SDL_ACTIVEEVENT:
        // The state can hold several bits at once, and the first match decides: a change of mouse
        // and input focus together is reported as a mouse change.
        if (e.active.state & SDL_APPMOUSEFOCUS)
            return new Event(e.active.gain == 1 ? EV_MOUSE_ENTER : EV_MOUSE_LEAVE, nullptr, nullptr);
        if (e.active.state & SDL_APPINPUTFOCUS)
            return new Event(e.active.gain == 1 ? EV_INPUT_FOCUS : EV_INPUT_BLUR, nullptr, nullptr);
        if (e.active.state & SDL_APPACTIVE)
            return new Event(e.active.gain == 1 ? EV_APP_RESTORED : EV_APP_MINIMIZED, nullptr, nullptr);
        return nullptr;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return new KeyboardEvent(e.type == SDL_KEYDOWN ? EV_KEY_DOWN : EV_KEY_UP, keyFocus,
                                 e.key.keysym.sym, e.key.keysym.unicode);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return new MouseEvent(e.type == SDL_MOUSEBUTTONDOWN ? EV_MOUSE_DOWN : EV_MOUSE_UP,
                              mouseFocus, vek::vector2(e.button.x, e.button.y),
                              vek::vector2(0, 0), mapMouseButton(e.button.button));
    case SDL_MOUSEMOTION: {
        int buttons = MB_LEFT;
        if (e.motion.state & SDL_BUTTON(2)) buttons = MB_LEFT | MB_MIDDLE;
        if (e.motion.state & SDL_BUTTON(3)) buttons |= MB_RIGHT;
        if (e.motion.state & SDL_BUTTON(4)) buttons |= MB_WHEEL_UP;
        if (e.motion.state & SDL_BUTTON(5)) buttons |= MB_WHEEL_DOWN;
        return new MouseEvent(EV_MOUSE_MOVE, mouseFocus, vek::vector2(e.motion.x, e.motion.y),
                              vek::vector2(e.motion.xrel, e.motion.yrel), buttons);
    }
    case SDL_JOYAXISMOTION:
        return new JoyEvent(EV_JOY_AXIS, keyFocus, e.jaxis.which, 0, e.jaxis.axis, e.jaxis.value);
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        return new JoyEvent(e.type == SDL_JOYBUTTONDOWN ? EV_JOY_DOWN : EV_JOY_UP, keyFocus,
                            e.jbutton.which, e.jbutton.button, 0, 0);
    case SDL_QUIT:
        return new Event(EV_QUIT, nullptr, nullptr);
    case SDL_VIDEORESIZE:
        return new ResizeEvent(EV_VIDEO_RESIZE, nullptr, nullptr, static_cast<float>(e.resize.w),
                               static_cast<float>(e.resize.h), 0, 0);
    default:
        return nullptr;
    }
}

MouseEvent::MouseEvent(int code, Window* target, const vek::vector2& screenPos,
                       const vek::vector2& screenMot, int buttons)
    : Event(code, nullptr, target), screenPosition(screenPos), screenMotion(screenMot),
      buttons(buttons) {
    View* root = View::getRoot();
    if (root) {
        // The picture is drawn at the screen offset (pillarbox); map the pointer the same way.
        const vek::vector2 off = root->getScreenOffset();
        position = root->fromScreen(vek::vector2(screenPos.x - off.x, screenPos.y - off.y));
        // Motion is a difference between two points, so the offset cancels out and is not
        // subtracted. With an offset of (80, 0) the point (400, 300) is converted as (320, 300),
        // but a motion of (5, 0) stays as it is.
        motion = root->fromScreen(screenMot);
    } else {
        position = screenPos;
        motion = screenMot;
    }
}

void EventClient::listen(int code) {
    // Without an App nothing is recorded, so a client made earlier has to subscribe again.
    if (App* app = App::getInstance()) app->getEventManager()->addListener(this, code);
}

// The event is consumed on either path: queued, or released at once when there is no manager.
void EventClient::sendEvent(Event* event) {
    if (!event) return;
    App* app = App::getInstance();
    if (app && app->getEventManager())
        app->getEventManager()->post(event);
    else
        event->release();
}

bool EventClient::handleEvent(Event*) { return false; }

// Unsubscribing here means that derived classes need no cleanup of their own for events.
EventClient::~EventClient() {
    App* app = App::getInstance();
    if (app && app->getEventManager()) app->getEventManager()->removeClient(this);
}

} // namespace kgui
