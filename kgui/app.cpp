/*
 * Runs the toolkit's application: starts SDL, then repeats timers, input, event dispatch, view
 * update and drawing until exit_ is set. It also keeps the loaded fonts, default colours and focus
 * windows. Input and focus changes are posted to the event manager and handled when update
 * dispatches them. One App at a time is reachable through getInstance, and it must exist before
 * code that asks for it.
 */
#include "kgui/app.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <SDL.h>

#include "kgui/ddi.h"
#include "kgui/draw.h"
#include "kgui/eventmanager.h"
#include "kgui/font.h"
#include "kgui/timer.h"
#include "kgui/view.h"
#include "kgui/window.h"

namespace kgui {

namespace {
App* theApp = nullptr;
}

App* App::getInstance() { return theApp; }

App::App(int argc, char** argv)
    : argc_(argc), argv_(argv), foreground_(rgba(1, 1, 1, 1)), background_(rgba(1, 1, 1, 1)),
      border_(rgba(1, 1, 1, 1)) {
    theApp = this;
    events_ = new EventManager();
    // No timer subsystem: nothing sets SDL timers, and its thread wakes every millisecond.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        // The destructor does not run when a constructor throws, so the manager and the global
        // pointer are undone by hand. The error text is copied first.
        const std::string err = SDL_GetError();
        delete events_;
        events_ = nullptr;
        theApp = nullptr;
        throw std::runtime_error(err);
    }
    // SDL 1.2 fills in the characters of key events only when this is on.
    SDL_EnableUNICODE(1);
    // Keys repeat after 500 ms, then every 30 ms.
    SDL_EnableKeyRepeat(500, 30);
    foreground_ = rgba(1, 1, 1, 1);
    background_ = rgba(0, 0, 0, 0.7f);
    border_ = rgba(1, 1, 1, 1);
    // The toolkit's own font, shipped in the run directory's resource tree.
    fontFile_ = "resource/VL-Gothic-Regular.ttf";
}

App::~App() {
    for (auto& f : fonts) delete f.second;
    fonts.clear();
    defaultFont_ = nullptr;
    if (View* root = View::getRoot()) root->release();
    SDL_Quit();
    events_->releaseClosedWindows();
    events_->releaseQueued();
    // Windows that outlive the application must not reach the manager.
    EventManager* em = events_;
    events_ = nullptr;
    delete em;
    // Timers are not owned: they are only marked as not running, with id 0.
    for (Timer* t : timers_) t->id = 0;
    timers_.clear();
    if (theApp == this) theApp = nullptr;
}

void App::mainLoop() {
    while (!exit_) {
        update();
        draw();
        SDL_Delay(1);
    }
}

// Timers fire before input is read, so events they post go out in the same pass. A quit event is
// posted before exit_ ends the polling, so it is still dispatched.
void App::update() {
    fireTimers();
    SDL_Event e;
    while (!exit_ && SDL_PollEvent(&e)) {
        events_->post(translateSdlEvent(e));
        if (e.type == SDL_QUIT) exit_ = true;
    }
    events_->dispatch();
    if (View* root = View::getRoot()) root->update();
}

void App::draw() {
    if (View* root = View::getRoot()) root->draw();
}

// A close request releases the window that sent it. A dropped item that no window or panel took
// goes back to its home position, and the event still counts as unhandled.
bool App::handleEvent(Event* ev) {
    if (ev->code == EV_CLOSE) {
        if (ev->source) ev->source->release();
        return true;
    }
    if (ev->code == EV_DROP) {
        if (ev->windowHandled + ev->panelHandled == 0) {
            if (DDItem* item = dynamic_cast<DDItem*>(ev->source))
                item->setPosition(item->getHomePosition());
        }
        return false;
    }
    return false;
}

int App::exec() {
    mainLoop();
    release();
    return 0;
}

void App::exit() { exit_ = true; }
void App::loadDefaultFont() { loadFont(fontFile_, fontSize_); }
EventManager* App::getEventManager() { return events_; }
const vek::vector4& App::getDefaultForegroundColor() const { return foreground_; }
const vek::vector4& App::getDefaultBackgroundColor() const { return background_; }
const vek::vector4& App::getDefaultBorderColor() const { return border_; }
Font* App::getDefaultFont() const { return defaultFont_; }

namespace {
// The table's key of a font: file name and size.
std::string fontKey(const std::string& name, int size) { return name + "_" + std::to_string(size); }
} // namespace

// Only looks up; a font not loaded at exactly this size gives null.
Font* App::getFont(const std::string& name, int size) const {
    auto it = fonts.find(fontKey(name, size));
    return it == fonts.end() ? nullptr : it->second;
}

Window* App::getKeyboardFocus() const { return keyboardFocus_; }
Window* App::getMouseFocus() const { return mouseFocus_; }
View* App::getView() const { return view_; }

// Loading the same file and size again succeeds without a second font. The first font loaded
// becomes the default; a failure leaves the table as it was.
bool App::loadFont(const std::string& name, int size) {
    const std::string key = fontKey(name, size);
    if (fonts.count(key)) return true;
    Font* font;
    try {
        font = new Font(name, size);
    } catch (const InitializeError&) {
        std::fprintf(stderr, "kgui: cannot open the font \"%s\"; text is not drawn\n", name.c_str());
        return false;
    }
    fonts[key] = font;
    if (!defaultFont_) defaultFont_ = font;
    return true;
}

// Every size loaded from the file goes; windows that used one of them take
// the default font (another loaded font, or none).
void App::unloadFont(const std::string& name) {
    const std::string prefix = name + "_";
    for (auto it = fonts.begin(); it != fonts.end();) {
        const std::string& key = it->first;
        // What follows the prefix must look like a size. For "a.ttf", the key "a.ttf_12" matches,
        // but "a.ttf_b_12", from a file named "a.ttf_b", does not.
        const bool match = key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0 &&
                           key.find_first_not_of("0123456789-", prefix.size()) == std::string::npos;
        if (!match) {
            ++it;
            continue;
        }
        Font* gone = it->second;
        // Erased first, so the new default cannot be the font that is going. Windows are switched
        // over before the delete, or they would keep a dangling pointer.
        it = fonts.erase(it);
        if (gone == defaultFont_) defaultFont_ = fonts.empty() ? nullptr : fonts.begin()->second;
        Window::replaceFont(gone, defaultFont_);
        delete gone;
    }
}

void App::setDefaultForegroundColor(const vek::vector4& c) { foreground_ = c; }
void App::setDefaultBackgroundColor(const vek::vector4& c) { background_ = c; }
void App::setDefaultBorderColor(const vek::vector4& c) { border_ = c; }
void App::setFontFile(const std::string& name) { fontFile_ = name; }

void App::setDefaultFont(Font* font) {
    if (font) defaultFont_ = font;
}

void App::setFontSize(int size) { fontSize_ = size; }

// Null takes the focus from the current window without giving it to another; the focus event is
// then posted with null. Setting the same window again posts nothing.
void App::setKeyboardFocus(Window* w) {
    if (w == keyboardFocus_) return;
    if (keyboardFocus_) events_->post(new Event(EV_KEYBOARD_FOCUS_LOST, nullptr, keyboardFocus_));
    keyboardFocus_ = w;
    events_->post(new Event(EV_KEYBOARD_FOCUS, nullptr, w));
}

void App::setMouseFocus(Window* w) {
    if (w == mouseFocus_) return;
    if (mouseFocus_) events_->post(new Event(EV_MOUSE_FOCUS_LOST, nullptr, mouseFocus_));
    mouseFocus_ = w;
    events_->post(new Event(EV_MOUSE_FOCUS, nullptr, w));
}

void App::setView(View* view) { view_ = view; }

// Posts no lost event, which would carry a pointer to the dying window.
void App::clearFocus(Window* w) {
    if (keyboardFocus_ == w) keyboardFocus_ = nullptr;
    if (mouseFocus_ == w) mouseFocus_ = nullptr;
}

// Adding a timer again moves it to the end of the list under a new id.
int App::addTimer(Timer* t) {
    removeTimer(t);
    timers_.push_back(t);
    int id = nextTimerId_++;
    if (nextTimerId_ <= 0) nextTimerId_ = 1;
    return id;
}

void App::removeTimer(Timer* t) { timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end()); }

void App::fireTimers() {
    if (timers_.empty()) return;
    const std::uint32_t now = getTicks();
    // Callbacks may add or remove timers, so the loop runs over a copy. The search in the live
    // list compares pointers only, so a timer removed by an earlier callback is skipped without
    // being read.
    const std::vector<Timer*> due = timers_;
    for (Timer* t : due) {
        if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
        // The signed difference works across the wrap of the tick count: due 0xFFFFFFF0 and now 5
        // give 21, so the timer fires.
        if (static_cast<std::int32_t>(now - t->due) < 0) continue;
        // Counted from now, so missed periods are dropped: interval 100, due 1000, fired at 1350,
        // next at 1450. It is set before the callback, which can then change it.
        t->due = now + t->interval;
        timerCallback(t->interval, t);
    }
}

} // namespace kgui
