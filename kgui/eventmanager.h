#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "kgui/event.h"

union SDL_Event;

namespace kgui {

// Queues events and delivers the whole queue to the listeners of each code.
class EventManager {
public:
    EventManager() = default;
    ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    void addListener(EventClient* client, int code);
    void post(Event* event);
    void dispatch();
    void removeClient(EventClient* client);
    void releaseQueued();
    // Deletes the windows whose close (code 3) is still queued: closed
    // windows are out of the tree, and nothing else would delete them.
    void releaseClosedWindows();

    // Windows whose delivery order is raised after the next delivered event.
    std::vector<Window*> raiseList;

    const std::vector<EventClient*>* getListeners(int code) const;
    std::size_t getQueueSize() const;

private:
    std::map<int, std::vector<EventClient*>> listeners_;
    std::deque<Event*> queue_;
    mutable std::recursive_mutex mutex_;
    bool dispatching_ = false;
    Event* current_ = nullptr;                  // event being delivered
    std::vector<EventClient*>* walked_ = nullptr; // listener list being walked
    std::ptrdiff_t walkIndex_ = 0;
};

// Turns one SDL event into a toolkit event (or none).
Event* translateSdlEvent(const SDL_Event& event);
int mapMouseButton(int sdlButton);

} // namespace kgui
